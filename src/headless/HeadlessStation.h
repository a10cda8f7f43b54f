#pragma once

#include "core/ConsoleLog.h"
#include "core/ConsoleTranscript.h"
#include "exec/TimeLimitSettings.h"
#include "headless/StationCommandLine.h"
#include "headless/StationEvent.h"
#include "fleet/FleetStore.h"
#include "station/Station.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

class UploadJob;

// The flashing station without a window: the same Station the window shows, driven by the command
// line's options. It checks the image and the tool before anything runs, then uploads once to the boards
// present or runs station mode, tells each event as it happens, and ends with the program's exit code.
class HeadlessStation : public QObject
{
    Q_OBJECT

public:
    // The exit codes of `--station`.
    enum ExitCode
    {
        AllDone = 0,
        SomeFailed = 1,
        Refused = 2,     // bad arguments, a refused image or a refused job
        ToolMissing = 3, // arduino-cli or the AVR core is not installed
    };

    struct Dependencies
    {
        TimeLimitSettings timeLimits;
        // Empty: the running system's serial ports.
        std::shared_ptr<const PortSystem> portSystem;
        // Where the record goes unless the options say otherwise; empty: the application's data folder.
        QString defaultRecordFolder;
        std::chrono::milliseconds firstListingSettling{1500};
        // How long a failed upload waits before it is tried again.
        std::chrono::milliseconds retryDelay{2000};
        // How long station mode waits for its image to be back (a build removes it, then copies the new
        // one) before the station ends, since it can no longer flash.
        std::chrono::milliseconds imageReturnWait{10000};
        // Where the slots of boards are read (sysfs). Empty: the system's own, /sys.
        QString sysRoot;
    };

    HeadlessStation(HeadlessOptions options, Dependencies dependencies, QObject* parent = nullptr);
    ~HeadlessStation() override;

    // Checks the image and the tool, then starts; ended() follows, at once when a check fails.
    void start();
    // SIGINT, SIGTERM, SIGHUP or SIGPIPE: every upload is cancelled and its whole process session ended, the
    // record written, and the run ends with 128 + the signal's number.
    void interrupt(int signalNumber);
    // SIGUSR1: the changed image is used from now on, as the window's "Use the changed image", and the
    // boards held for it are flashed. A change that cannot be uploaded is not taken.
    void useChangedImage();

    Station& station() { return m_station; }

Q_SIGNALS:
    void happened(const StationEvent& event);
    void ended(int exitCode);

private:
    StationEvent event(StationEvent::Kind kind) const;
    void tell(StationEvent event);
    void problem(const QString& sentence);
    // Reads the --job file and takes its options, the flags beside it over them; false when it is refused.
    bool takeJob();
    void firstListingSettled();
    void watchEnded(const QString& reason);
    void imageChangedOnDisk();
    void imageVanished();
    void imageBack();
    void imageStayedAway();
    void cannotFlashAnyMore(const QString& sentence);
    void jobAdded(const UploadJob* job);
    void tellStarted(const UploadJob& job, int attempt);
    void tellPhase(const UploadJob& job, UploadProgress::Phase phase);
    void tellEnded(const UploadJob& job, int attempt, const UploadResult& result, bool retrying);
    void jobFinished(const UploadJob* job);
    void endWhenQuiet();
    void finish(int exitCode);
    void sendRecordThenEnd(int exitCode, bool summarised);
    void end(int exitCode, bool summarised);

    HeadlessOptions m_options;
    QString m_imageName;
    ConsoleTranscript m_transcript;
    ConsoleLog m_console{m_transcript};
    Station m_station;
    // Runs while station mode waits for its image to be back on disk.
    QTimer m_imageReturn;
    int m_done = 0;
    int m_failed = 0;
    int m_cancelled = 0;
    // The SHA-256 of the image the station uploads.
    QString m_imageSha256;
    // The job it runs by (--job); none without one.
    std::optional<JobIdentity> m_job;
    // A record line could not be written.
    bool m_recordFailed = false;
    bool m_started = false;
    bool m_uploadsChosen = false;
    std::optional<int> m_ending;
    bool m_ended = false;
    // With --fleet: the record sent on as it is written.
    std::unique_ptr<FleetStore> m_fleetStore;
    // How long --once waits for the store to take what waits before it ends.
    static constexpr std::chrono::seconds fleetSendLimit{30};
};
