/*
 * Keeps the values the window and the station remember in one QSettings object. Both constructors
 * run checkStoredValues() first, which removes what does not pass its checks, so that most getters
 * only convert what they find. What it removed is put in a sentence that waits in m_readProblem
 * until setProblemHandler() passes it on. The setters, apart from setStationTally(), end in
 * saved(), which syncs to storage and tells of a failure the first time only. Groups and arrays
 * are closed in the method that opens them, because QSettings prefixes the open group to the keys
 * used meanwhile.
 */
#include "station/StationSettings.h"

#include "station/StationOptions.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

// The part before the slash is a QSettings group. A renamed key leaves the value stored under the
// old name unread, and its getter falls back to the default.
constexpr QLatin1StringView firmwareFolderKey("station/firmwareFolder");
constexpr QLatin1StringView imageFileNameKey("station/imageFileName");
constexpr QLatin1StringView tickedBoardsKey("station/tickedBoards");
constexpr QLatin1StringView stationModeKey("station/stationMode");
constexpr QLatin1StringView windowGeometryKey("window/geometry");
constexpr QLatin1StringView operatorSoundsKey("window/operatorSounds");
constexpr QLatin1StringView uploadRetriesKey("station/uploadRetries");
// The job file's "serialNumbers" section as JSON text: the scheme in use, and the one last set.
constexpr QLatin1StringView serialNumbersKey("station/serialNumbers");
constexpr QLatin1StringView serialNumberFieldsKey("station/serialNumberFields");
constexpr QLatin1StringView slotNamesGroup("slotNames");
constexpr QLatin1StringView bootCheckOnKey("bootCheck/on");
constexpr QLatin1StringView bootCheckPatternKey("bootCheck/pattern");
constexpr QLatin1StringView bootCheckSecondsKey("bootCheck/seconds");
constexpr QLatin1StringView bootCheckBaudKey("bootCheck/baud");
// These two are relative: they are used inside an entry of the ticked boards' array, which gives
// station/tickedBoards/1/port for the first board.
constexpr QLatin1StringView portKey("port");
constexpr QLatin1StringView serialNumberKey("serialNumber");
constexpr QLatin1StringView recentJobsKey("jobs/recent");
constexpr QLatin1StringView operatorViewJobKey("jobs/operatorViewAtExit");

// Longer than any path, serial number or name this program writes.
constexpr qsizetype maxTextLength = 4096;
constexpr qsizetype maxGeometrySize = 4096;

bool isText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString && value.toString().size() <= maxTextLength &&
           !value.toString().contains(QChar(0));
}

// An INI file gives a stored flag back as text, so the words "true" and "false" pass as well as a
// real bool. Other spellings, such as "1" or "yes", do not.
bool isFlag(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return true;
    const QString text = value.toString();
    return value.typeId() == QMetaType::QString &&
           (text == QLatin1StringView("true") || text == QLatin1StringView("false"));
}

// Text that is a number passes too, as an INI file holds it: "2" is taken, while "4" is past
// maxRetries and "two" leaves ok false.
bool isRetries(const QVariant& value)
{
    bool ok = false;
    const int retries = value.toInt(&ok);
    return ok && retries >= 0 && retries <= StationOptions::maxRetries;
}

bool isWholeNumberIn(const QVariant& value, int least, int most)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok && number >= least && number <= most;
}

} // namespace

// The default QSettings takes its place from the organisation and application names, so
// QCoreApplication must have both before this runs.
StationSettings::StationSettings()
    : m_settings(std::make_unique<QSettings>())
{
    checkStoredValues();
}

StationSettings::StationSettings(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
    checkStoredValues();
}

// Once, at the start: each value this program reads is checked here, and one that does not pass is
// removed, so that every reader afterwards gets either what was written or the default.
void StationSettings::checkStoredValues()
{
    QStringList replaced;
    // A file that cannot be parsed is emptied as a whole. The checks below would then have nothing
    // to look at, hence the early return with a sentence of its own.
    if (m_settings->status() == QSettings::FormatError) {
        m_settings->clear();
        m_readProblem = QCoreApplication::translate("StationSettings",
                                                    "The settings in %1 could not be read; the defaults "
                                                    "are used instead.")
                            .arg(m_settings->fileName());
        return;
    }
    // A key that is absent is passed over, so a value never set is not reported as replaced.
    // Removing a bad one is enough to bring back the default, which the getters supply.
    const auto check = [this, &replaced](QLatin1StringView key, const auto& isValid) {
        if (m_settings->contains(key) && !isValid(m_settings->value(key))) {
            m_settings->remove(key);
            replaced.append(key);
        }
    };
    check(firmwareFolderKey, isText);
    check(imageFileNameKey, isText);
    check(stationModeKey, isFlag);
    check(operatorSoundsKey, isFlag);
    check(uploadRetriesKey, isRetries);
    // Schemes are judged by schemeOf(), the same function the getters read them with, and the
    // reason it gives is listed beside the key in the sentence for the operator.
    for (const QLatin1StringView key : {serialNumbersKey, serialNumberFieldsKey}) {
        if (!m_settings->contains(key))
            continue;
        const std::variant<SerialNumberScheme, QString> read = schemeOf(m_settings->value(key));
        if (const QString* refusal = std::get_if<QString>(&read)) {
            m_settings->remove(key);
            replaced.append(QStringLiteral("%1: %2").arg(key, *refusal));
        }
    }
    check(bootCheckOnKey, isFlag);
    // A pattern that no longer compiles would fail every board: it is not taken.
    check(bootCheckPatternKey, [](const QVariant& value) {
        return isText(value) && BootCheckSettings::patternProblem(value.toString()).isEmpty();
    });
    check(bootCheckSecondsKey, [](const QVariant& value) {
        return isWholeNumberIn(value, BootCheckSettings::minSeconds, BootCheckSettings::maxSeconds);
    });
    check(bootCheckBaudKey, [](const QVariant& value) {
        return isWholeNumberIn(value, BootCheckSettings::minBaud, BootCheckSettings::maxBaud);
    });
    check(operatorViewJobKey, isText);
    check(recentJobsKey, [](const QVariant& value) {
        // One path is kept as a text, several as a list.
        const QStringList paths = value.toStringList();
        return (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QStringList) &&
               paths.size() <= maxRecentJobs &&
               std::ranges::all_of(paths, [](const QString& path) { return isText(QVariant(path)); });
    });
    // QSettings marks a byte array as such when it writes one, so a geometry that comes back as
    // plain text was not written by setWindowGeometry().
    check(windowGeometryKey, [](const QVariant& value) {
        return value.typeId() == QMetaType::QByteArray && value.toByteArray().size() <= maxGeometrySize;
    });

    // The array's own count is a value like any other: it is checked before anything is read by it.
    bool boardsValid = true;
    // QSettings stores an array as the groups 1, 2 and so on beside a value named "size", so the
    // child groups here are the boards' entries.
    m_settings->beginGroup(tickedBoardsKey);
    const QStringList boardKeys = m_settings->childGroups();
    if (m_settings->contains(QStringLiteral("size"))) {
        bool ok = false;
        const int count = m_settings->value(QStringLiteral("size")).toInt(&ok);
        boardsValid = ok && count >= 0 && count <= maxTickedBoards && boardKeys.size() <= maxTickedBoards;
    }
    // The first unusable text ends the loop and costs the whole list, not just its own entry.
    for (qsizetype index = 0; boardsValid && index < boardKeys.size(); ++index) {
        m_settings->beginGroup(boardKeys[index]);
        for (const QLatin1StringView key : {portKey, serialNumberKey}) {
            if (m_settings->contains(key) && !isText(m_settings->value(key)))
                boardsValid = false;
        }
        m_settings->endGroup();
    }
    // The group has to be closed before the removal below: inside it, remove(tickedBoardsKey)
    // would look for station/tickedBoards/station/tickedBoards and leave the bad list in place.
    m_settings->endGroup();
    if (!boardsValid) {
        m_settings->remove(tickedBoardsKey);
        replaced.append(tickedBoardsKey);
    }

    m_settings->beginGroup(slotNamesGroup);
    const QStringList slotKeys = m_settings->childKeys();
    // The number of names is tested first, so none of the values is read from a group that holds
    // too many. The keys are still percent-encoded here, and it is that longer form whose length
    // is limited.
    bool slotsValid = slotKeys.size() <= maxSlotNames;
    for (qsizetype index = 0; slotsValid && index < slotKeys.size(); ++index)
        slotsValid = slotKeys[index].size() <= maxTextLength && isText(m_settings->value(slotKeys[index]));
    m_settings->endGroup();
    if (!slotsValid) {
        m_settings->remove(slotNamesGroup);
        replaced.append(slotNamesGroup);
    }

    if (!replaced.isEmpty()) {
        m_readProblem = QCoreApplication::translate("StationSettings",
                                                    "The settings in %1 held values this program cannot "
                                                    "use (%2); the defaults are used for them instead.")
                            .arg(m_settings->fileName(), replaced.join(QStringLiteral(", ")));
    }
}

// The constructors find their problem before anyone can listen, so it is kept until now.
// std::exchange() empties m_readProblem before the handler is called, and a handler set later does
// not hear the same sentence again.
void StationSettings::setProblemHandler(ProblemHandler handler)
{
    m_problemHandler = std::move(handler);
    if (m_readProblem)
        tell(*std::exchange(m_readProblem, std::nullopt));
}

void StationSettings::tell(const QString& sentence)
{
    if (m_problemHandler)
        m_problemHandler(sentence);
}

void StationSettings::saved()
{
    // sync() stands first so that it runs on each call. With the two conditions swapped, nothing
    // more would be synced here once a failure had been told.
    if (sync() || m_saveProblemTold)
        return;
    m_saveProblemTold = true;
    tell(QCoreApplication::translate("StationSettings",
                                     "The settings could not be saved to %1; what is changed now is "
                                     "forgotten when the program ends.")
             .arg(m_settings->fileName()));
}

StationSettings::~StationSettings() = default;

QString StationSettings::firmwareFolder() const
{
    return m_settings->value(firmwareFolderKey).toString();
}

void StationSettings::setFirmwareFolder(const QString& folder)
{
    m_settings->setValue(firmwareFolderKey, folder);
    saved();
}

QString StationSettings::imageFileName() const
{
    return m_settings->value(imageFileNameKey).toString();
}

void StationSettings::setImageFileName(const QString& fileName)
{
    m_settings->setValue(imageFileNameKey, fileName);
    saved();
}

QList<BoardIdentity> StationSettings::tickedBoards() const
{
    QList<BoardIdentity> boards;
    // Bounded even if the file changed since it was checked.
    const int count = std::min(m_settings->beginReadArray(tickedBoardsKey), maxTickedBoards);
    for (int index = 0; index < count; ++index) {
        m_settings->setArrayIndex(index);
        // Only the port and the serial number are stored, so the third field comes back empty.
        BoardIdentity board{m_settings->value(portKey).toString(),
                            m_settings->value(serialNumberKey).toString(), QString()};
        // An entry without a port is left out. With a size of 3 but only entries 1 and 2 in the
        // file, the third reads as empty texts and two boards are returned.
        if (!board.port.isEmpty())
            boards.append(std::move(board));
    }
    m_settings->endArray();
    return boards;
}

void StationSettings::setTickedBoards(const QList<BoardIdentity>& boards)
{
    // A shorter list must not leave the old entries behind it.
    m_settings->remove(tickedBoardsKey);
    // The size is given up front, so an empty list is stored as a size of 0. Index 0 is written as
    // group 1, because QSettings numbers array entries from 1.
    m_settings->beginWriteArray(tickedBoardsKey, int(boards.size()));
    for (int index = 0; index < boards.size(); ++index) {
        m_settings->setArrayIndex(index);
        m_settings->setValue(portKey, boards[index].port);
        m_settings->setValue(serialNumberKey, boards[index].serialNumber);
    }
    m_settings->endArray();
    saved();
}

bool StationSettings::operatorSounds() const
{
    return m_settings->value(operatorSoundsKey, true).toBool();
}

void StationSettings::setOperatorSounds(bool on)
{
    m_settings->setValue(operatorSoundsKey, on);
    saved();
}

bool StationSettings::stationMode() const
{
    return m_settings->value(stationModeKey, false).toBool();
}

void StationSettings::setStationMode(bool on)
{
    m_settings->setValue(stationModeKey, on);
    saved();
}

QByteArray StationSettings::windowGeometry() const
{
    return m_settings->value(windowGeometryKey).toByteArray();
}

void StationSettings::setWindowGeometry(const QByteArray& geometry)
{
    m_settings->setValue(windowGeometryKey, geometry);
    saved();
}

// Gives either the scheme or a sentence saying why there is none. The value has to be a text of
// bounded length, then parse as a JSON object, and then satisfy
// SerialNumberScheme::fromJobSection(); the first step that fails decides the sentence.
std::variant<SerialNumberScheme, QString> StationSettings::schemeOf(const QVariant& value)
{
    if (!isText(value))
        return QCoreApplication::translate("StationSettings", "not a text");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
    if (!document.isObject())
        return QCoreApplication::translate("StationSettings", "not a JSON object: %1")
            .arg(error.errorString());
    return SerialNumberScheme::fromJobSection(document.object());
}

// A key that is absent and a scheme that is refused both come out as none. The reason for a
// refusal is dropped here; checkStoredValues() is the one that reports it.
std::optional<SerialNumberScheme> StationSettings::schemeAt(QLatin1StringView key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    const std::variant<SerialNumberScheme, QString> read = schemeOf(m_settings->value(key));
    if (const SerialNumberScheme* scheme = std::get_if<SerialNumberScheme>(&read))
        return *scheme;
    return std::nullopt;
}

std::optional<SerialNumberScheme> StationSettings::serialNumbers() const
{
    return schemeAt(serialNumbersKey);
}

std::optional<SerialNumberScheme> StationSettings::serialNumberFields() const
{
    if (std::optional<SerialNumberScheme> fields = schemeAt(serialNumberFieldsKey))
        return fields;
    return serialNumbers();
}

void StationSettings::setSerialNumbers(const std::optional<SerialNumberScheme>& scheme)
{
    if (scheme) {
        const QString text =
            QString::fromUtf8(QJsonDocument(scheme->toJobSection()).toJson(QJsonDocument::Compact));
        m_settings->setValue(serialNumbersKey, text);
        // This second copy outlives switching the numbers off: the branch below removes only
        // serialNumbersKey, after which serialNumbers() gives none and serialNumberFields() still
        // finds the text written here.
        m_settings->setValue(serialNumberFieldsKey, text);
    } else {
        m_settings->remove(serialNumbersKey);
    }
    saved();
}

QString StationSettings::stationName() const
{
    // One line, as the record's column shows it.
    return m_settings->value(QLatin1StringView("station/name")).toString().simplified();
}

// The connection is judged at each read, and one that is refused stays in the file as it was.
std::optional<FleetStoreSettings> StationSettings::fleetStore() const
{
    const FleetStoreSettings settings{m_settings->value(QLatin1StringView("fleetStore/connection")).toString(),
                                      m_settings->value(QLatin1StringView("fleetStore/station")).toString()};
    // A connection edited by hand into one that cannot be used (a password put in it) is not used.
    if (settings.connection.isEmpty() || settings.refusal())
        return std::nullopt;
    return settings;
}

void StationSettings::setFleetStore(const std::optional<FleetStoreSettings>& settings)
{
    if (!settings) {
        // Removing the group's name removes the keys below it, so the connection and the station
        // go together.
        m_settings->remove(QStringLiteral("fleetStore"));
    } else {
        m_settings->setValue(QStringLiteral("fleetStore/connection"), settings->connection);
        m_settings->setValue(QStringLiteral("fleetStore/station"), settings->station);
    }
    saved();
}

int StationSettings::uploadRetries() const
{
    // Clamped on reading as well as on writing, so callers get 0 to maxRetries whatever the file
    // holds by then: a stored 5 gives 3, and -1 gives 0.
    return std::clamp(m_settings->value(uploadRetriesKey, 0).toInt(), 0, StationOptions::maxRetries);
}

void StationSettings::setUploadRetries(int retries)
{
    m_settings->setValue(uploadRetriesKey, std::clamp(retries, 0, StationOptions::maxRetries));
    saved();
}

namespace {

// A USB path holds dots and dashes, which a key may hold, but a key must not hold a slash.
QString slotKey(const QString& slot)
{
    // "1-2.3" stays as it is, while a slash becomes %2F and so opens no subgroup. The encoded text
    // is plain ASCII, so going through Latin-1 loses nothing, and slotPath() gets the same path
    // back.
    return QString::fromLatin1(slot.toUtf8().toPercentEncoding());
}

QString slotPath(const QString& key)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(key.toLatin1()));
}

} // namespace

QString StationSettings::slotName(const QString& slot) const
{
    // Each call reads and decodes all the names; an unnamed slot gives the map's default, an empty
    // text.
    return slot.isEmpty() ? QString() : slotNames().value(slot);
}

QMap<QString, QString> StationSettings::slotNames() const
{
    QMap<QString, QString> names;
    m_settings->beginGroup(slotNamesGroup);
    // childKeys() gives keys relative to the open group. The encoded key is needed to fetch the
    // value, and only the map returned holds the decoded path.
    for (const QString& key :
         m_settings->childKeys().first(std::min<qsizetype>(m_settings->childKeys().size(), maxSlotNames)))
        names.insert(slotPath(key), m_settings->value(key).toString());
    m_settings->endGroup();
    return names;
}

void StationSettings::setSlotNames(const QMap<QString, QString>& names)
{
    // The removal comes before beginGroup(), since inside the group the same name would mean
    // slotNames/slotNames and the old names would stay.
    m_settings->remove(slotNamesGroup);
    m_settings->beginGroup(slotNamesGroup);
    for (auto name = names.cbegin(); name != names.cend(); ++name) {
        // An empty path would encode to an empty key, which QSettings does not accept.
        if (!name.key().isEmpty())
            m_settings->setValue(slotKey(name.key()), name.value());
    }
    m_settings->endGroup();
    saved();
}

BootCheckSettings StationSettings::bootCheckFields() const
{
    BootCheckSettings fields;
    fields.pattern = m_settings->value(bootCheckPatternKey).toString();
    fields.seconds = m_settings->value(bootCheckSecondsKey, BootCheckSettings::defaultSeconds).toInt();
    fields.baud = m_settings->value(bootCheckBaudKey, BootCheckSettings::defaultBaud).toInt();
    return fields;
}

// Being switched on is not enough: fields in which problem() finds something also give none, so
// the caller never gets a check that BootCheckSettings itself objects to.
std::optional<BootCheckSettings> StationSettings::bootCheck() const
{
    const BootCheckSettings fields = bootCheckFields();
    if (!m_settings->value(bootCheckOnKey, false).toBool() || !fields.problem().isEmpty())
        return std::nullopt;
    return fields;
}

void StationSettings::setBootCheck(const std::optional<BootCheckSettings>& check)
{
    // The flag is written in both cases, the three fields only with a check. Switching off
    // therefore leaves the pattern, seconds and baud for bootCheckFields() to return.
    m_settings->setValue(bootCheckOnKey, check.has_value());
    if (check) {
        m_settings->setValue(bootCheckPatternKey, check->pattern);
        m_settings->setValue(bootCheckSecondsKey, check->seconds);
        m_settings->setValue(bootCheckBaudKey, check->baud);
    }
    saved();
}

namespace {

constexpr QLatin1StringView stationTallyKey("station/tally");

} // namespace

StationTally StationSettings::stationTally() const
{
    // A tally never stored gives an empty byte array, which fromJson() turns into one with nothing
    // counted.
    return StationTally::fromJson(m_settings->value(stationTallyKey).toByteArray());
}

void StationSettings::setStationTally(const StationTally& tally)
{
    m_settings->setValue(stationTallyKey, QString::fromUtf8(tally.toJson()));
}

QStringList StationSettings::recentJobs() const
{
    // A single path stored as text becomes a list of one. Empty paths go before the cut, so they
    // take none of the maxRecentJobs places.
    QStringList paths = m_settings->value(recentJobsKey).toStringList();
    paths.removeAll(QString());
    return paths.first(std::min<qsizetype>(paths.size(), maxRecentJobs));
}

void StationSettings::setRecentJobs(const QStringList& paths)
{
    // The latest job comes first, so the cut drops the oldest: of nine paths the ninth is lost. A
    // longer list would fail the check at the next start and be removed whole.
    m_settings->setValue(recentJobsKey, paths.first(std::min<qsizetype>(paths.size(), maxRecentJobs)));
    saved();
}

QString StationSettings::operatorViewJob() const
{
    return m_settings->value(operatorViewJobKey).toString();
}

void StationSettings::setOperatorViewJob(const QString& path)
{
    // No path is stored as no key at all, which operatorViewJob() reads back as an empty text.
    if (path.isEmpty())
        m_settings->remove(operatorViewJobKey);
    else
        m_settings->setValue(operatorViewJobKey, path);
    saved();
}

bool StationSettings::sync()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}
