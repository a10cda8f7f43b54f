/*
 * Turns the JSON lines of the upload record into CSV text and saves it under a path the caller
 * picks. The record is read whole into memory, parsed line by line, and each parsed record goes
 * through the same row formatting as the header. Columns match only because UploadRecord gives
 * names and texts in one order.
 */
#include "station/UploadRecordCsv.h"

#include "station/UploadRecord.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

namespace UploadRecordCsv {

QByteArray row(const QStringList& fields)
{
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        const QByteArray field = fields.at(i).toUtf8();
        const bool quoted =
            field.contains(',') || field.contains('"') || field.contains('\n') || field.contains('\r');
        if (!quoted) {
            line += field;
            continue;
        }
        QByteArray escaped = field;
        // The field 5" becomes 5"" here and is written as "5""".
        escaped.replace("\"", "\"\"");
        line += '"' + escaped + '"';
    }
    line += "\r\n";
    return line;
}

Converted fromJsonLines(QByteArrayView lines)
{
    Converted converted;
    converted.csv = row(UploadRecord::fieldNames());
    for (const QByteArray& line : lines.toByteArray().split('\n')) {
        // Splitting after the last "\n" yields an empty piece, which must not count as unreadable.
        if (line.trimmed().isEmpty())
            continue;
        if (const std::optional<UploadRecord> record = UploadRecord::fromJsonLine(line))
            converted.csv += row(record->fieldTexts());
        else
            ++converted.unreadableLines;
    }
    return converted;
}

std::optional<QString> exportRecord(const QString& recordPath, const QString& csvPath)
{
    QFile record(recordPath);
    QByteArray lines;
    // No record yet is an empty record: the header alone.
    if (record.exists()) {
        if (!record.open(QIODevice::ReadOnly))
            return QCoreApplication::translate("UploadRecordCsv", "%1 could not be read: %2")
                .arg(recordPath, record.errorString());
        lines = record.readAll();
    }
    QSaveFile csv(csvPath);
    // The old file stays until commit(); a failed open or write stops before it.
    if (!csv.open(QIODevice::WriteOnly) || csv.write(fromJsonLines(lines).csv) < 0 || !csv.commit())
        return QCoreApplication::translate("UploadRecordCsv", "%1 could not be written: %2")
            .arg(csvPath, csv.errorString());
    return std::nullopt;
}

} // namespace UploadRecordCsv
