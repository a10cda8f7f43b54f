#pragma once

#include "boards/BoardIdentity.h"
#include "bootcheck/BootCheckSettings.h"
#include "fleet/FleetStoreSettings.h"
#include "serial/SerialNumberScheme.h"
#include "station/StationTally.h"

#include <QList>
#include <QMap>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

// What the window remembers between launches: the last firmware folder, the chosen image (by file name),
// the ticked boards (by identity), the station's options that the operator sets (retries, slot names,
// station mode), and the window's place and size. A thin layer over QSettings so that the keys live in
// one place and tests can point it at a file of their own. What is stored is read defensively: a file
// that cannot be read, or a value that is not what this program writes (a count past what a station can
// have, a text longer than any path), is replaced by the default, and said once.
class StationSettings
{
public:
    // More boards than a station can have plugged in at once: a longer list is not this program's.
    static constexpr int maxTickedBoards = 1024;
    static constexpr int maxSlotNames = 1024;
    // The application's own settings, filed under the running application's organisation and name.
    StationSettings();
    // Settings kept in the INI file at `filePath`, for tests: never the user's settings.
    explicit StationSettings(const QString& filePath);
    ~StationSettings();
    StationSettings(const StationSettings&) = delete;
    StationSettings& operator=(const StationSettings&) = delete;

    QString firmwareFolder() const;
    void setFirmwareFolder(const QString& folder);

    QString imageFileName() const;
    void setImageFileName(const QString& fileName);

    QList<BoardIdentity> tickedBoards() const;
    void setTickedBoards(const QList<BoardIdentity>& boards);

    bool stationMode() const;
    void setStationMode(bool on);

    // View > Sounds: the operator view marks each pass and failure with a sound; on when never set.
    bool operatorSounds() const;
    void setOperatorSounds(bool on);

    // Where the window was and how large, as the window saved it; empty before it ever closed.
    QByteArray windowGeometry() const;
    void setWindowGeometry(const QByteArray& geometry);
    // Station > Retry a Failed Upload: how many more times, 0 to StationOptions::maxRetries; 0 when never
    // set.
    int uploadRetries() const;
    void setUploadRetries(int retries);

    // What the operator named each slot (by its USB path); empty when unnamed.
    QString slotName(const QString& slot) const;
    // Every named slot with its name.
    QMap<QString, QString> slotNames() const;
    // Exactly these: names of other slots are forgotten.
    void setSlotNames(const QMap<QString, QString>& names);

    // Station > Boot Check: the check the station runs after each upload; none while it is off.
    std::optional<BootCheckSettings> bootCheck() const;
    // The pattern, seconds and baud last set, kept while the check is off so that it comes back as it was.
    BootCheckSettings bootCheckFields() const;
    // None: off, with the fields kept.
    void setBootCheck(const std::optional<BootCheckSettings>& check);

    // Station mode's tally as it was last left; nothing counted when never kept.
    StationTally stationTally() const;
    void setStationTally(const StationTally& tally);
    // The station's name in the upload record (station/name, set by hand); empty: the host's name.
    QString stationName() const;
    // Station > Serial Numbers: the scheme of the numbers written into each board (station/serialNumbers:
    // a job file's "serialNumbers" section as JSON text, which may also be set by hand); none while
    // boards get no numbers. One that is refused is told as the settings' problem and not used.
    std::optional<SerialNumberScheme> serialNumbers() const;
    // The scheme last set (station/serialNumberFields, the same JSON text), kept while boards get no
    // numbers so that it comes back as it was; the scheme in use when that was set by hand; none when
    // neither was ever set.
    std::optional<SerialNumberScheme> serialNumberFields() const;
    // None: boards get no numbers, with the fields kept.
    void setSerialNumbers(const std::optional<SerialNumberScheme>& scheme);

    // The job files opened last, the latest first (see RecentJobs); at most maxRecentJobs.
    static constexpr int maxRecentJobs = 8;
    QStringList recentJobs() const;
    void setRecentJobs(const QStringList& paths);
    // The job the window was closed with in the operator view, which it opens in that view again at the
    // next launch; empty when it was closed at the desk.
    QString operatorViewJob() const;
    void setOperatorViewJob(const QString& path);
    // Station > Fleet Store...: where the record is sent on; nothing when off (never a password: the
    // connection holds none).
    std::optional<FleetStoreSettings> fleetStore() const;
    void setFleetStore(const std::optional<FleetStoreSettings>& settings);

    // Writes pending changes to storage now; returns whether that worked (QSettings says no more).
    bool sync();

    // Told once when the stored settings could not be used (a sentence naming the file and what was
    // replaced by defaults), and once when a change could not be saved. A problem found before the
    // handler was set is told as it is set. Every change is saved as it is made, so that one that
    // cannot be is said while the operator is still there.
    using ProblemHandler = std::function<void(const QString& sentence)>;
    void setProblemHandler(ProblemHandler handler);
    QString fileName() const { return m_settings->fileName(); }

private:
    void checkStoredValues();
    static std::variant<SerialNumberScheme, QString> schemeOf(const QVariant& value);
    std::optional<SerialNumberScheme> schemeAt(QLatin1StringView key) const;
    void saved();
    void tell(const QString& sentence);

    std::unique_ptr<QSettings> m_settings;
    ProblemHandler m_problemHandler;
    std::optional<QString> m_readProblem;
    bool m_saveProblemTold = false;
};
