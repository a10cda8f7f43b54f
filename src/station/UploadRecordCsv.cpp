#include "station/UploadRecordCsv.h"

#include "station/UploadRecord.h"

namespace UploadRecordCsv {

QString neutralised(const QString& field)
{
    // A board's name comes from a tool's output and a file's name from whoever named it: neither may run
    // as a formula in the sheet of whoever opens the export.
    static constexpr QStringView formulaStarts = u"=+-@\t\r";
    if (!field.isEmpty() && formulaStarts.contains(field.front()))
        return u'\'' + field;
    return field;
}

QByteArray row(const QStringList& fields)
{
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        const QByteArray field = neutralised(fields.at(i)).toUtf8();
        const bool quoted =
            field.contains(',') || field.contains('"') || field.contains('\n') || field.contains('\r');
        if (!quoted) {
            line += field;
            continue;
        }
        QByteArray escaped = field;
        escaped.replace("\"", "\"\"");
        line += '"' + escaped + '"';
    }
    line += "\r\n";
    return line;
}

Converted fromJsonLines(QByteArrayView lines)
{
    const UploadRecord::ReadLines read = UploadRecord::readLines(lines);
    Converted converted;
    converted.csv = row(UploadRecord::fieldNames());
    for (const UploadRecord& record : read.records)
        converted.csv += row(record.fieldTexts());
    converted.lines = read.lines;
    converted.unreadableLines = read.unreadableLines;
    converted.firstUnreadableLine = read.firstUnreadableLine;
    return converted;
}

} // namespace UploadRecordCsv
