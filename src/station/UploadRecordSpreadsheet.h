#pragma once

#include "station/UploadRecord.h"

#include <QList>
#include <QString>
#include <optional>

// The upload record as a spreadsheet file (.xlsx): one sheet, "Uploads", with a header row of the record's
// keys and one row per upload. Numbers are number cells; every text (serial numbers, ports, hashes, names)
// is a text cell, so a spreadsheet neither turns a 20-digit serial number into a rounded number nor runs a
// name that looks like a formula.
namespace UploadRecordSpreadsheet {

// Writes `records` to `path`, replacing it only once the whole file is written. Nothing when it worked,
// else why not, in words for the operator.
std::optional<QString> write(const QString& path, const QList<UploadRecord>& records);

} // namespace UploadRecordSpreadsheet
