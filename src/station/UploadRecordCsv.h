#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

// The upload record as a spreadsheet reads it: one header row with the keys of uploads.jsonl, then one
// row per line of it, in UTF-8 with RFC 4180 quoting (CRLF between rows; a field with a comma, a quote
// or a line break is quoted, its quotes doubled).
namespace UploadRecordCsv {

struct Converted
{
    QByteArray csv;
    // Lines that are not upload records (a line cut short by a crash, say); they are left out.
    int unreadableLines = 0;
};

Converted fromJsonLines(QByteArrayView lines);

// One row, with its CRLF.
QByteArray row(const QStringList& fields);

// Writes the record at `recordPath` as CSV to `csvPath` (atomically: a file half written never replaces
// an older one). Nothing when it worked, else why not, in words for the operator.
std::optional<QString> exportRecord(const QString& recordPath, const QString& csvPath);

} // namespace UploadRecordCsv
