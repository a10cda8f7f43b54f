#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The upload record as a spreadsheet reads it: one header row with the keys of uploads.jsonl, then one
// row per line of it, in UTF-8 with RFC 4180 quoting (CRLF between rows; a field with a comma, a quote
// or a line break is quoted, its quotes doubled). A field a spreadsheet would take for a formula (one that
// begins with "=", "+", "-", "@", a tab or a carriage return) is written with a leading apostrophe, which
// spreadsheets read as "this is text".
namespace UploadRecordCsv {

struct Converted
{
    QByteArray csv;
    // Lines that hold something, read or not.
    int lines = 0;
    // Lines that are not upload records (a line cut short by a crash, say); they are left out.
    int unreadableLines = 0;
    // The number of the first of them in the record (from 1); 0 when there is none.
    int firstUnreadableLine = 0;
};

Converted fromJsonLines(QByteArrayView lines);

// One row, with its CRLF.
QByteArray row(const QStringList& fields);

// `field` as it goes into a cell: with an apostrophe before it when it would start a formula.
QString neutralised(const QString& field);

} // namespace UploadRecordCsv
