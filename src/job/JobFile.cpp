/*
 * Turns the bytes of a job file into a ProductionJob and back again. `parse` checks the JSON field
 * by field through one JobReader, which keeps the first refusal and resolves paths against the job
 * file's folder; the section readers fill the job as they go. `read` puts a size limit before that
 * and a check of the image on disk after it. `toJson` leaves out what is not set and names paths
 * so that `parse` finds them again, and `write` saves those bytes. Each fallible entry point
 * returns either the job or one translated sentence saying why not.
 */
#include "job/JobFile.h"

#include "firmware/ImageInspection.h"
#include "station/StationSettings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

namespace {

// Free functions have no QObject::tr of their own, so the translation context is named here; a
// translation filed under another context would not be found.
QString tr(const char* text)
{
    return QCoreApplication::translate("JobFile", text);
}

// The longest name a job is shown by; a longer one is not a name.
constexpr qsizetype maxNameLength = 200;
// Counted on the text as the file gives it, before it is made absolute; the keys of "slots" are
// held to it too.
constexpr qsizetype maxPathLength = 4096;
// An Argon2id hash as libsodium encodes it is about a hundred characters.
constexpr qsizetype maxHashLength = 256;

// The digits come out in lower case, the form `readImage` also brings the image's hash to.
QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A value as the file spells it: 2, "1", null.
QString jsonText(const QJsonValue& value)
{
    // A QJsonDocument holds only an array or an object at its top, so the value is wrapped in an
    // array and the brackets are cut off again: the string "1" becomes ["1"], 5 bytes, of which
    // the 3 from index 1 are kept, quotes included.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.sliced(1, array.size() - 2));
}

// Control characters include the tab as well as line feed and carriage return; the Unicode line
// and paragraph separators are categories of their own and need naming. An empty text passes, so
// callers test for that themselves.
bool isOneLine(const QString& text)
{
    return std::ranges::none_of(text, [](QChar character) {
        return character.category() == QChar::Other_Control || character.category() == QChar::Separator_Line ||
               character.category() == QChar::Separator_Paragraph;
    });
}

// Takes digits of either case; whoever stores the text has to bring it to one case before
// comparing it.
bool isSha256(const QString& text)
{
    // \z, not $: "$" also matches before a final line break, which is no hex digit.
    static const QRegularExpression hex(QStringLiteral("\\A[0-9a-fA-F]{64}\\z"));
    return hex.match(text).hasMatch();
}

// Reads one job file's object, stopping at the first field that is wrong: `refusal` then says which.
class JobReader
{
public:
    // Only the path's text counts here, so the file need not exist. A relative path is resolved
    // against the current directory at this moment.
    explicit JobReader(const QString& path)
        : m_folder(QFileInfo(path).absoluteDir())
    {}

    // Set whenever a method here fails. `parse` dereferences it without asking, so a new check
    // must go through `refuse` before it returns false.
    std::optional<QString> refusal;

    // Refuses every key of `object` not in `known`; `prefix` is the object's own dotted name.
    bool onlyKnown(const QJsonObject& object, const QStringList& known, const QString& prefix)
    {
        // QJsonObject keeps its keys sorted, so of several unknown fields the first by name is
        // reported, not the first in the file.
        for (auto field = object.begin(); field != object.end(); ++field) {
            if (!known.contains(field.key()))
                return refuse(tr("\"%1\" is not a field of a job file").arg(prefix + field.key()));
        }
        return true;
    }

    // The object at `value`, or none (refused) when it is something else.
    std::optional<QJsonObject> object(const QJsonValue& value, const QString& name)
    {
        if (!value.isObject()) {
            refuse(tr("\"%1\" must be an object").arg(name));
            return std::nullopt;
        }
        return value.toObject();
    }

    // `sentence` takes the field's name as %1 and the bounds, both allowed values, as %2 and %3.
    // JSON has one number type, so 2.0 passes as 2, while 2.5 fails because its floor is 2, and
    // the string "2" fails as no number.
    std::optional<int> wholeNumber(const QJsonValue& value, const QString& name, int lowest, int highest,
                                   const QString& sentence)
    {
        const double number = value.toDouble(std::nan(""));
        if (!value.isDouble() || std::floor(number) != number || number < lowest || number > highest) {
            refuse(sentence.arg(name).arg(lowest).arg(highest));
            return std::nullopt;
        }
        // The range check above has to come first: converting a double that does not fit an int is
        // undefined.
        return int(number);
    }

    // A path as the file gives it, relative to the job file's folder or absolute; none when it is not one.
    std::optional<QString> path(const QJsonValue& value, const QString& name, const QString& sentence)
    {
        // `toString` gives an empty text for any other type, hence the separate `isString`.
        // Trimming only serves to find a blank path; spaces around a real one are kept.
        const QString text = value.toString();
        if (!value.isString() || text.trimmed().isEmpty() || text.size() > maxPathLength ||
            !isOneLine(text)) {
            refuse(sentence.arg(name));
            return std::nullopt;
        }
        // An absolute path passes through `absoluteFilePath` as it is. For a job file in /jobs/a,
        // "../fw.hex" becomes /jobs/a/../fw.hex and, cleaned, /jobs/fw.hex. Whether anything is
        // there is not looked at.
        return QDir::cleanPath(m_folder.absoluteFilePath(text));
    }

    // Keeps the first sentence when called again, and returns false so that a bool check can
    // refuse and leave in one statement.
    bool refuse(const QString& sentence)
    {
        if (!refusal)
            refusal = sentence;
        return false;
    }

private:
    QDir m_folder;
};

QString refusedFile(const QString& path, const QString& why)
{
    // Both texts go in with one `arg` call: chained calls would take a "%2" inside the path for a
    // place to fill.
    return tr("The job file %1 cannot be used: %2.").arg(path, why);
}

// Both fields are required. The path is stored before the hash is checked, so after a refusal
// `job` is half filled and must be dropped, as `parse` does.
bool readImage(JobReader& reader, const QJsonValue& value, ProductionJob& job)
{
    const std::optional<QJsonObject> image = reader.object(value, QStringLiteral("image"));
    if (!image || !reader.onlyKnown(*image, {QStringLiteral("path"), QStringLiteral("sha256")},
                                    QStringLiteral("image.")))
        return false;
    if (!image->contains(u"path"))
        return reader.refuse(tr("\"image.path\" is missing"));
    if (!image->contains(u"sha256"))
        return reader.refuse(tr("\"image.sha256\" is missing: the job names its image by its SHA-256"));
    const std::optional<QString> path = reader.path(image->value(u"path"), QStringLiteral("image.path"),
                                                    tr("\"%1\" must be the image file's path"));
    if (!path)
        return false;
    job.imagePath = *path;
    const QJsonValue sha256 = image->value(u"sha256");
    if (!sha256.isString() || !isSha256(sha256.toString()))
        return reader.refuse(tr("\"image.sha256\" must be 64 hex digits"));
    // `read` compares this hash as text, so upper-case digits in the file must not make a
    // difference.
    job.imageSha256 = sha256.toString().toLower();
    return true;
}

// Either limit may be missing and then stays unset in the job; an empty object is accepted and
// sets neither.
bool readTimeLimits(JobReader& reader, const QJsonValue& value, ProductionJob& job)
{
    const std::optional<QJsonObject> limits = reader.object(value, QStringLiteral("timeLimits"));
    if (!limits ||
        !reader.onlyKnown(*limits, {QStringLiteral("silenceSeconds"), QStringLiteral("totalSeconds")},
                          QStringLiteral("timeLimits.")))
        return false;
    const QString sentence = tr("\"%1\" must be a whole number of seconds from %2 to %3");
    if (limits->contains(u"silenceSeconds")) {
        job.silenceSeconds =
            reader.wholeNumber(limits->value(u"silenceSeconds"), QStringLiteral("timeLimits.silenceSeconds"),
                               1, int(TimeLimitSettings::longestUploadSilence.count()), sentence);
        // Tests whether there is a number, not its value: `wholeNumber` gives none only after it
        // has refused. Zero never gets this far, as the lowest limit is 1.
        if (!job.silenceSeconds)
            return false;
    }
    if (limits->contains(u"totalSeconds")) {
        job.totalSeconds =
            reader.wholeNumber(limits->value(u"totalSeconds"), QStringLiteral("timeLimits.totalSeconds"), 1,
                               int(TimeLimitSettings::longestUploadTotal.count()), sentence);
        if (!job.totalSeconds)
            return false;
    }
    return true;
}

// The keys are USB paths chosen by whoever wrote the file, so there is no list of known fields to
// hold them to; each key is checked for its form instead.
bool readSlots(JobReader& reader, const QJsonValue& value, ProductionJob& job)
{
    const std::optional<QJsonObject> slotNames = reader.object(value, QStringLiteral("slots"));
    if (!slotNames)
        return false;
    if (slotNames->size() > StationSettings::maxSlotNames)
        return reader.refuse(tr("\"slots\" names more than %1 slots").arg(StationSettings::maxSlotNames));
    for (auto slot = slotNames->begin(); slot != slotNames->end(); ++slot) {
        const QString name = slot.value().toString().trimmed();
        // The key is checked before the name because the refusal of a name quotes the key, which
        // must by then be one line of bounded length.
        if (slot.key().trimmed().isEmpty() || slot.key().size() > maxPathLength || !isOneLine(slot.key()))
            return reader.refuse(tr("\"slots\" must name each slot by its USB path, as \"1-1.3\""));
        if (!slot.value().isString() || name.isEmpty() || name.size() > maxNameLength || !isOneLine(name))
            return reader.refuse(tr("\"slots.%1\" must be a name of one line").arg(slot.key()));
        // The name goes in trimmed, the key exactly as the file spells it.
        job.slotNames.insert(slot.key(), name);
    }
    return true;
}

bool readRecord(JobReader& reader, const QJsonValue& value, ProductionJob& job)
{
    const std::optional<QJsonObject> record = reader.object(value, QStringLiteral("record"));
    if (!record || !reader.onlyKnown(*record, {QStringLiteral("folder")}, QStringLiteral("record.")))
        return false;
    // A "record" without a folder is no error: the job keeps the folder it started with.
    if (!record->contains(u"folder"))
        return true;
    const std::optional<QString> folder = reader.path(
        record->value(u"folder"), QStringLiteral("record.folder"), tr("\"%1\" must be a folder's path"));
    if (!folder)
        return false;
    job.recordFolder = *folder;
    return true;
}

// Both fields are optional, and a missing one leaves the job's own default.
bool readOperator(JobReader& reader, const QJsonValue& value, ProductionJob& job)
{
    const std::optional<QJsonObject> view = reader.object(value, QStringLiteral("operator"));
    if (!view ||
        !reader.onlyKnown(*view, {QStringLiteral("startInOperatorView"), QStringLiteral("passphraseHash")},
                          QStringLiteral("operator.")))
        return false;
    if (view->contains(u"startInOperatorView")) {
        const QJsonValue start = view->value(u"startInOperatorView");
        if (!start.isBool())
            return reader.refuse(tr("\"operator.startInOperatorView\" must be true or false"));
        job.startInOperatorView = start.toBool();
    }
    if (view->contains(u"passphraseHash")) {
        const QJsonValue hash = view->value(u"passphraseHash");
        const QString text = hash.toString();
        // Looks at the form only: prefix, length and a single line. The prefix includes the
        // closing "$", so a hash of another variant, such as "$argon2i$...", is refused. Whether
        // the rest can be verified shows only when a passphrase is matched against it.
        if (!hash.isString() || !text.startsWith(QLatin1StringView("$argon2id$")) ||
            text.size() > maxHashLength || !isOneLine(text))
            return reader.refuse(tr("\"operator.passphraseHash\" is not a passphrase hash this program makes "
                                    "(it saves one when a job is saved with a passphrase)"));
        job.passphraseHash = text;
    }
    return true;
}

// A section's own refusal in the job file's words: its fields quoted as the file's other fields are, and
// a sentence that names none of them said of the section.
QString sectionRefusal(const QString& section, QString sentence)
{
    // `refusedFile` ends its sentence with a full stop of its own, so those of the section's
    // sentence go.
    while (sentence.endsWith(u'.'))
        sentence.chop(1);
    // For the section "bootCheck", a sentence such as "bootCheck.x is too long" gets quotes around
    // bootCheck.x, at each place it occurs. The section's name goes into the pattern unescaped, so
    // it must be plain letters, as the names `parse` passes are.
    const QRegularExpression field(QStringLiteral("\\b(%1\\.[A-Za-z]+)\\b").arg(section));
    if (sentence.contains(field))
        return sentence.replace(field, QStringLiteral("\"\\1\""));
    // The sentence continues after a comma, so it starts in lower case. An empty one has no first
    // character to change.
    if (!sentence.isEmpty())
        sentence[0] = sentence[0].toLower();
    return tr("in \"%1\", %2").arg(section, sentence);
}

// A section another feature reads (`Settings::fromJobSection`): absent or {} is off.
template <typename Settings>
bool readSection(JobReader& reader, const QJsonObject& object, const QString& section,
                 std::optional<Settings>& into)
{
    // Here and for {} `into` is left untouched, so an empty optional is what says that the feature
    // is off.
    if (!object.contains(section))
        return true;
    const std::optional<QJsonObject> settings = reader.object(object.value(section), section);
    if (!settings)
        return false;
    if (settings->isEmpty())
        return true;
    // `Settings` must offer a static `fromJobSection` that gives the settings or, as a QString,
    // its refusal. The section's fields are not held to a list here; judging them is left to that
    // function.
    std::variant<Settings, QString> read = Settings::fromJobSection(*settings);
    if (const QString* refusal = std::get_if<QString>(&read))
        return reader.refuse(sectionRefusal(section, *refusal));
    into = std::get<Settings>(std::move(read));
    return true;
}

// `path` as the job file at `folder` names it: relative when it lies in the folder or below it, so the
// folder can move as a whole.
QString namedFrom(const QDir& folder, const QString& path)
{
    // Seen from /jobs/a, /jobs/a/fw/x.hex becomes "fw/x.hex" and is named so, while /jobs/x.hex
    // becomes "../x.hex" and stays absolute. Testing for "../" rather than ".." keeps a file
    // called "..x.hex" inside. The result can still be absolute on Windows, when the path is on
    // another drive.
    const QString relative = folder.relativeFilePath(path);
    const bool inFolder = !relative.startsWith(QLatin1StringView("../")) &&
                          relative != QLatin1StringView("..") && !QDir::isAbsolutePath(relative);
    return inFolder ? relative : path;
}

} // namespace

namespace JobFile {

// `path` serves to resolve relative paths and to word refusals; the job file itself is not opened,
// nor is the image looked for.
std::variant<ProductionJob, QString> parse(const QByteArray& bytes, const QString& path)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return refusedFile(path,
                           tr("it is not JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        return refusedFile(path, tr("it holds no JSON object"));
    const QJsonObject object = document.object();

    JobReader reader(path);
    ProductionJob job;
    // Taken over the raw bytes, so even a changed space makes it another job file.
    job.fileSha256 = sha256Of(bytes);
    // A field added to the format must be listed here too, or `onlyKnown` refuses each file that
    // uses it.
    const QStringList known{
        QStringLiteral("format"),    QStringLiteral("name"),       QStringLiteral("image"),
        QStringLiteral("retries"),   QStringLiteral("timeLimits"), QStringLiteral("slots"),
        QStringLiteral("record"),    QStringLiteral("operator"),   QStringLiteral("serialNumbers"),
        QStringLiteral("bootCheck"), QStringLiteral("fleetStore")};
    // The checks run in this order and stop at the first failure, so it decides which of several
    // mistakes is reported. Each false return leaves a sentence in `reader.refusal`.
    const auto read = [&]() {
        if (!reader.onlyKnown(object, known, QString()))
            return false;
        if (!object.contains(u"format"))
            return reader.refuse(tr("\"format\" is missing"));
        // QJsonValue compares the type along with the value, so a number written as a string does
        // not match; `jsonText` keeps the quotes that show why.
        if (object.value(u"format") != QJsonValue(ProductionJob::format))
            return reader.refuse(tr("\"format\" is %1, but this program reads job files of format %2")
                                     .arg(jsonText(object.value(u"format")))
                                     .arg(ProductionJob::format));
        if (!object.contains(u"name"))
            return reader.refuse(tr("\"name\" is missing"));
        const QJsonValue name = object.value(u"name");
        // Trimmed before the checks, so spaces around the name do not count towards its length and
        // a blank name is found empty.
        job.name = name.toString().trimmed();
        if (!name.isString() || job.name.isEmpty() || job.name.size() > maxNameLength || !isOneLine(job.name))
            return reader.refuse(
                tr("\"name\" must be a name of one line, at most %1 characters").arg(maxNameLength));
        if (!object.contains(u"image"))
            return reader.refuse(tr("\"image\" is missing"));
        if (!readImage(reader, object.value(u"image"), job))
            return false;
        if (object.contains(u"retries")) {
            const std::optional<int> retries = reader.wholeNumber(
                object.value(u"retries"), QStringLiteral("retries"), 0, StationOptions::maxRetries,
                tr("\"%1\" must be a whole number from %2 to %3"));
            if (!retries)
                return false;
            job.retries = *retries;
        }
        // `contains` tells a missing section from a null one: missing is fine, while null goes to
        // the reader and is refused as no object.
        if (object.contains(u"timeLimits") && !readTimeLimits(reader, object.value(u"timeLimits"), job))
            return false;
        if (object.contains(u"slots") && !readSlots(reader, object.value(u"slots"), job))
            return false;
        if (object.contains(u"record") && !readRecord(reader, object.value(u"record"), job))
            return false;
        if (object.contains(u"operator") && !readOperator(reader, object.value(u"operator"), job))
            return false;
        if (!readSection(reader, object, QStringLiteral("serialNumbers"), job.serialNumbers))
            return false;
        // The section gives the number file without knowing the job's folder, so the path is read
        // once more from the JSON and replaced by its absolute form.
        if (job.serialNumbers && !job.serialNumbers->numberFile.isEmpty()) {
            const std::optional<QString> file =
                reader.path(object.value(u"serialNumbers").toObject().value(u"file"),
                            QStringLiteral("serialNumbers.file"), tr("\"%1\" must be a file's path"));
            if (!file)
                return false;
            job.serialNumbers->numberFile = *file;
        }
        if (!readSection(reader, object, QStringLiteral("bootCheck"), job.bootCheck))
            return false;
        if (!readSection(reader, object, QStringLiteral("fleetStore"), job.fleetStore))
            return false;
        return true;
    };
    // The half-filled job is dropped; only the sentence leaves.
    if (!read())
        return refusedFile(path, *reader.refusal);
    return job;
}

std::variant<ProductionJob, QString> read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return tr("The job file %1 cannot be read: %2.").arg(path, file.errorString());
    // Turns a big file away before any of it is loaded. The reported size may not be the whole
    // truth, for a pipe or a file still growing, so the bytes are counted again after reading.
    if (file.size() > sizeLimit)
        return tr("The job file %1 cannot be used: it is larger than a job file gets (over %2 bytes).")
            .arg(path)
            .arg(sizeLimit);
    // The one byte beyond the limit tells a file of exactly `sizeLimit` bytes, which passes, from
    // a longer one.
    const QByteArray bytes = file.read(sizeLimit + 1);
    if (bytes.size() > sizeLimit)
        return tr("The job file %1 cannot be used: it is larger than a job file gets (over %2 bytes).")
            .arg(path)
            .arg(sizeLimit);
    std::variant<ProductionJob, QString> parsed = parse(bytes, path);
    if (std::holds_alternative<QString>(parsed))
        return parsed;
    // Refers into `parsed`, which is returned as it is once the image has passed.
    const ProductionJob& job = std::get<ProductionJob>(parsed);
    if (!QFileInfo(job.imagePath).isFile())
        return refusedFile(path, tr("its image %1 is not there").arg(job.imagePath));
    const InspectedImage image = ImageInspection::readAndCheck(job.imagePath);
    if (!image.report.isAccepted())
        return refusedFile(
            path, tr("its image %1 cannot be uploaded: %2").arg(job.imagePath, image.report.refusal));
    // Compared last, so an image that could not be uploaded anyway is refused for that reason and
    // not for its hash.
    if (image.report.sha256 != job.imageSha256)
        return refusedFile(path, tr("its image %1 has SHA-256 %2, but the job expects %3")
                                     .arg(job.imagePath, image.report.sha256, job.imageSha256));
    return parsed;
}

// `path` is where the file is going to be; it need not exist yet and only decides which paths can
// be written relative.
QByteArray toJson(const ProductionJob& job, const QString& path)
{
    const QDir folder = QFileInfo(path).absoluteDir();
    QJsonObject object{
        {QStringLiteral("format"), ProductionJob::format},
        {QStringLiteral("name"), job.name},
        {QStringLiteral("image"), QJsonObject{{QStringLiteral("path"), namedFrom(folder, job.imagePath)},
                                              {QStringLiteral("sha256"), job.imageSha256}}},
        {QStringLiteral("retries"), job.retries},
    };
    QJsonObject limits;
    if (job.silenceSeconds)
        limits.insert(QStringLiteral("silenceSeconds"), *job.silenceSeconds);
    if (job.totalSeconds)
        limits.insert(QStringLiteral("totalSeconds"), *job.totalSeconds);
    if (!limits.isEmpty())
        object.insert(QStringLiteral("timeLimits"), limits);
    if (!job.slotNames.isEmpty()) {
        QJsonObject slotNames;
        for (auto slot = job.slotNames.cbegin(); slot != job.slotNames.cend(); ++slot)
            slotNames.insert(slot.key(), slot.value());
        object.insert(QStringLiteral("slots"), slotNames);
    }
    // Written as it stands, not through `namedFrom`: an absolute record folder stays where it is
    // when the job's folder moves.
    if (!job.recordFolder.isEmpty())
        object.insert(QStringLiteral("record"), QJsonObject{{QStringLiteral("folder"), job.recordFolder}});
    // Either setting brings the section; with a hash alone, "startInOperatorView" is written as
    // false.
    if (job.startInOperatorView || !job.passphraseHash.isEmpty()) {
        QJsonObject view{{QStringLiteral("startInOperatorView"), job.startInOperatorView}};
        if (!job.passphraseHash.isEmpty())
            view.insert(QStringLiteral("passphraseHash"), job.passphraseHash);
        object.insert(QStringLiteral("operator"), view);
    }
    if (job.serialNumbers) {
        QJsonObject numbers = job.serialNumbers->toJobSection();
        // Replaces a "file" the section may have written itself, so the number file is named
        // relative like the image; `parse` makes it absolute again.
        if (!job.serialNumbers->numberFile.isEmpty())
            numbers.insert(QStringLiteral("file"), namedFrom(folder, job.serialNumbers->numberFile));
        object.insert(QStringLiteral("serialNumbers"), numbers);
    }
    // A section written as {} would be read back as off, so settings that are on need at least one
    // field in it.
    if (job.bootCheck)
        object.insert(QStringLiteral("bootCheck"), job.bootCheck->toJobSection());
    if (job.fleetStore)
        object.insert(QStringLiteral("fleetStore"), job.fleetStore->toJobSection());
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// Saves the job without checking it or its image; a job that breaks a rule is refused only when it
// is read again.
std::variant<ProductionJob, QString> write(const ProductionJob& job, const QString& path)
{
    const QByteArray bytes = toJson(job, path);
    // Whoever reads the file meanwhile (another station) finds the old job or the new one, never half.
    QSaveFile file(path);
    // `commit` comes last and only after all bytes were written, since it is what puts the new
    // file in the old one's place. On an earlier failure the old file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return tr("The job could not be saved to %1: %2.").arg(path, file.errorString());
    // The returned copy carries the hash of the bytes just saved, the same one `parse` would
    // compute from the file; the caller's job keeps its old one.
    ProductionJob saved = job;
    saved.fileSha256 = sha256Of(bytes);
    return saved;
}

} // namespace JobFile
