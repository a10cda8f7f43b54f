/*
 * Turns a finished upload into one line of JSON or the cells of a table row, and a line back into
 * a record. What goes out is drawn from the list that fieldsOf() builds, so names, texts, JSON
 * values and written lines agree in order and number. Reading goes its own way: fromJsonLine()
 * looks keys up by name, so a key added to the list must be added there too, or it is lost on
 * reading. readLines() runs that over a whole text and counts what it had to leave out.
 */
#include "station/UploadRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// One table serves both directions: outcomeName() searches it by outcome, outcomeNamed() by name.
struct OutcomeName
{
    UploadOutcome outcome;
    QStringView name;
};

// The record's own words, which the file keeps whatever the language of the window.
constexpr std::array<OutcomeName, 4> outcomeNames{{
    {UploadOutcome::Done, u"done"},
    {UploadOutcome::Failed, u"failed"},
    {UploadOutcome::Cancelled, u"cancelled"},
    {UploadOutcome::TimedOut, u"timed out"},
}};

// Empty and unknown are the same here: null reads back as an empty string, so the round trip keeps
// the field.
QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// Qt's JSON object sorts its keys; the record keeps its own order, so each value is written by
// QJsonDocument on its own and the object is put together around them.
QByteArray compactValue(const QJsonValue& value)
{
    // A JSON document holds an array or an object at its top, not a bare value, so the value goes
    // in as the one element of an array and the brackets are cut off: ["COM3"] becomes "COM3",
    // quotes and escapes kept.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.sliced(1, array.size() - 2);
}

} // namespace

QString UploadRecord::outcomeName(UploadOutcome outcome)
{
    // An outcome without a row in the table gives an empty name, and fromJsonLine() refuses a line
    // that carries one.
    const auto named = std::ranges::find(outcomeNames, outcome, &OutcomeName::outcome);
    return named == outcomeNames.end() ? QString() : named->name.toString();
}

std::optional<UploadOutcome> UploadRecord::outcomeNamed(QStringView name)
{
    // The spelling must match exactly, case included: "Done" is none.
    const auto named = std::ranges::find(outcomeNames, name, &OutcomeName::name);
    return named == outcomeNames.end() ? std::nullopt : std::optional(named->outcome);
}

QString UploadRecord::isoTimeWithOffset(const QDateTime& time)
{
    // The sign is written apart from the digits, since dividing a small negative offset would lose
    // it: -1800 s is 30 minutes, 0 hours and 30, so "-00:30". An offset of -12600 s gives
    // "-03:30", and UTC gives "+00:00".
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QChar(u'0'))
               .arg(minutes % 60, 2, 10, QChar(u'0'));
}

namespace {

QJsonValue bootCheckValue(std::optional<bool> passed)
{
    // No check is null, not "failed", so a board that was never checked does not count as bad.
    if (!passed)
        return QJsonValue(QJsonValue::Null);
    return *passed ? QStringLiteral("passed") : QStringLiteral("failed");
}

using Fields = std::array<std::pair<const char*, QJsonValue>, 29>;

// The order here is the order of the keys in a line and of the columns in an export. The array's
// size has to grow with the list: too many entries do not compile, but too few do, and leave
// entries with a null key at the end.
Fields fieldsOf(const UploadRecord& record)
{
    // Milliseconds are as fine as a duration of an upload gets.
    const double duration = std::round(record.durationSeconds * 1000) / 1000;
    // A duration of 12.34567 s goes out as 12.346, so a record read back need not equal the one
    // written.
    return Fields{{
        {"time", UploadRecord::isoTimeWithOffset(record.time)},
        {"image", record.imageFileName},
        {"size", record.imageSize},
        {"sha256", record.imageSha256},
        {"port", record.port},
        {"vid", textOrNull(record.vid)},
        {"pid", textOrNull(record.pid)},
        {"serialNumber", textOrNull(record.serialNumber)},
        {"board", record.boardName},
        {"outcome", UploadRecord::outcomeName(record.outcome)},
        {"exitCode", record.exitCode ? QJsonValue(*record.exitCode) : QJsonValue(QJsonValue::Null)},
        {"durationSeconds", duration},
        {"arduinoCliVersion", textOrNull(record.toolVersion)},
        {"slot", textOrNull(record.slot)},
        {"slotName", textOrNull(record.slotName)},
        {"attempt", record.attempt},
        {"attempts", record.attempts},
        // Added later than the rest: at the end, so the columns of older exports keep their places.
        {"reason", textOrNull(record.failureReason)},
        {"station", textOrNull(record.stationName)},
        {"appVersion", textOrNull(record.applicationVersion)},
        {"imagePath", textOrNull(record.imagePath)},
        {"job", textOrNull(record.jobName)},
        {"jobSha256", textOrNull(record.jobSha256)},
        {"flashedSerial", textOrNull(record.flashedSerial)},
        {"patchedSha256", textOrNull(record.patchedSha256)},
        {"bootCheck", bootCheckValue(record.bootCheckPassed)},
        {"bootCheckLine", textOrNull(record.bootCheckLine)},
        {"id", textOrNull(record.id)},
        {"sequence", record.sequence ? QJsonValue(*record.sequence) : QJsonValue(QJsonValue::Null)},
    }};
}

} // namespace

QStringList UploadRecord::fieldNames()
{
    QStringList names;
    // The keys do not depend on the values, so an empty record will do to list them.
    for (const auto& [key, value] : fieldsOf(UploadRecord()))
        names.append(QString::fromLatin1(key));
    return names;
}

QList<QJsonValue> UploadRecord::fieldValues() const
{
    QList<QJsonValue> values;
    for (const auto& [key, value] : fieldsOf(*this))
        values.append(value);
    return values;
}

QStringList UploadRecord::fieldTexts() const
{
    QStringList texts;
    for (const auto& [key, value] : fieldsOf(*this)) {
        switch (value.type()) {
        case QJsonValue::String:
            texts.append(value.toString());
            break;
        case QJsonValue::Double:
            // Fifteen digits keep sizes whole: 1048576 stays as it is, where the default of six
            // would give 1.04858e+06.
            texts.append(QString::number(value.toDouble(), 'g', 15));
            break;
        // Null, the unknown value, still takes its place as an empty text; skipping it would shift
        // the later cells under the wrong headers.
        default:
            texts.append(QString());
        }
    }
    return texts;
}

QByteArray UploadRecord::toJsonLine() const
{
    QByteArray line = "{";
    for (const auto& [key, value] : fieldsOf(*this)) {
        // Longer than the opening brace means a field is already there, so the comma goes between
        // fields and not before the first.
        if (line.size() > 1)
            line += ',';
        line += compactValue(QString::fromLatin1(key)) + ':' + compactValue(value);
    }
    // Line feeds inside a text are escaped by the JSON writer, so this one alone ends the record.
    line += "}\n";
    return line;
}

std::optional<UploadRecord> UploadRecord::fromJsonLine(QByteArrayView line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    UploadRecord record;
    // Time and outcome are the two fields a line must have. The others fall back when absent or of
    // another type: texts to empty, the size and duration to 0. A time without an offset is read
    // as local time.
    record.time = QDateTime::fromString(object.value(u"time").toString(), Qt::ISODate);
    if (!record.time.isValid())
        return std::nullopt;
    const std::optional<UploadOutcome> outcome = outcomeNamed(object.value(u"outcome").toString());
    if (!outcome)
        return std::nullopt;
    record.outcome = *outcome;
    record.imageFileName = object.value(u"image").toString();
    record.imageSize = object.value(u"size").toInteger();
    record.imageSha256 = object.value(u"sha256").toString();
    record.port = object.value(u"port").toString();
    record.vid = object.value(u"vid").toString();
    record.pid = object.value(u"pid").toString();
    record.serialNumber = object.value(u"serialNumber").toString();
    record.boardName = object.value(u"board").toString();
    // Null or absent leaves the exit code unset, which keeps it apart from a real exit code of 0.
    if (object.value(u"exitCode").isDouble())
        record.exitCode = object.value(u"exitCode").toInt();
    record.durationSeconds = object.value(u"durationSeconds").toDouble();
    record.toolVersion = object.value(u"arduinoCliVersion").toString();
    record.slot = object.value(u"slot").toString();
    record.slotName = object.value(u"slotName").toString();
    // Lines written before retries existed were the one and only try.
    record.attempt = object.value(u"attempt").toInt(1);
    record.attempts = object.value(u"attempts").toInt(1);
    record.failureReason = object.value(u"reason").toString();
    record.stationName = object.value(u"station").toString();
    record.applicationVersion = object.value(u"appVersion").toString();
    record.imagePath = object.value(u"imagePath").toString();
    // Absent from lines written before jobs existed, and null for uploads without one.
    record.jobName = object.value(u"job").toString();
    record.jobSha256 = object.value(u"jobSha256").toString();
    // Absent from lines written before boards got numbers of their own: none.
    record.flashedSerial = object.value(u"flashedSerial").toString();
    record.patchedSha256 = object.value(u"patchedSha256").toString();
    // Lines written before the boot check existed, or of uploads without one, say nothing of it.
    if (const QString check = object.value(u"bootCheck").toString(); check == u"passed" || check == u"failed")
        record.bootCheckPassed = check == u"passed";
    record.bootCheckLine = object.value(u"bootCheckLine").toString();
    record.id = object.value(u"id").toString();
    // As with the exit code, a line without a number stays without one instead of getting 0.
    if (object.value(u"sequence").isDouble())
        record.sequence = object.value(u"sequence").toInteger();
    return record;
}

UploadRecord::ReadLines UploadRecord::readLines(QByteArrayView text)
{
    ReadLines read;
    int number = 0;
    for (const QByteArray& line : text.toByteArray().split('\n')) {
        // Blank lines count towards the line number but not towards the lines that hold something.
        // In a text of a good line, a blank one and a broken one, the broken one is number 3 while
        // the count of lines is 2. The empty piece after the last line feed is passed over in the
        // same way.
        ++number;
        if (line.trimmed().isEmpty())
            continue;
        ++read.lines;
        if (std::optional<UploadRecord> record = fromJsonLine(line)) {
            read.records.append(std::move(*record));
            continue;
        }
        // The count is compared before it goes up, so the number is stored for the first bad line
        // and later ones leave it alone.
        if (read.unreadableLines++ == 0)
            read.firstUnreadableLine = number;
    }
    return read;
}
