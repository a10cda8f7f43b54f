#pragma once

#include "boards/BoardDetection.h"
#include "boards/BoardTracker.h"
#include "serial/SerialNumbers.h"
#include "station/AlertPolicy.h"
#include "station/BoardChoice.h"
#include "station/ImageGuard.h"
#include "station/StationMode.h"
#include "station/StationOptions.h"
#include "station/UploadJobList.h"
#include "station/UploadRecorder.h"
#include "toolchain/ToolVersionReader.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>
#include <optional>

class ConsoleLog;
class ConsoleTranscript;
class PortSystem;

// The flashing station, with no widgets: the boards present (the watch and "Detect Boards"), which of
// them are ticked, the uploads and their rounds, station mode with the boards waiting for it, and the upload
// record. It works by the options it is handed and remembers nothing itself: what the operator changes,
// and which boards to tick at the next launch, it reports. A window shows it and forwards the operator's
// requests; what happened comes back through signals, with what to tell the operator already decided.
class Station : public QObject
{
    Q_OBJECT

public:
    struct Dependencies
    {
        // Empty: the running system's serial ports.
        std::shared_ptr<const PortSystem> portSystem;
        // How long the board watch must be quiet before the boards it reported count as there from the
        // start rather than plugged in.
        std::chrono::milliseconds firstListingSettling{1500};
        // Where the slots of boards are read (sysfs); tests point it at a tree of their own.
        QString sysRoot = QStringLiteral("/sys");
        // How long a failed upload waits before it is tried again.
        std::chrono::milliseconds retryDelay{2000};
        // The boards ticked when the station was last used, ticked again when they are there.
        QList<BoardIdentity> tickedBoards;
        // Station mode's tally as the station last left it; it goes on from there.
        StationTally tally;
    };

    // `console` writes into `transcript`, the window's own: detection, the single upload and the
    // station's own lines go there.
    Station(ConsoleTranscript& transcript, ConsoleLog& console, StationOptions options,
            Dependencies dependencies, QObject* parent = nullptr);
    ~Station() override;

    // -- Options
    const StationOptions& options() const { return m_options; }
    // Takes other options: uploads and detections started from now on go by them, records go to their
    // folder, and station mode follows them once the boards are followed. Not reported back in
    // optionsChanged().
    void setOptions(StationOptions options);

    // -- Boards and the choice
    // In port order (PortOrder), whatever order they came in.
    QList<ArduinoBoard> boards() const;
    // Step 2 says that no board is there: the list is empty once a detection has ended, or while the
    // watch follows the boards and has reported those present. Never while a detection runs.
    bool saysNoBoardFound() const;
    const QList<QUuid>& tickedBoardIds() const { return m_choice.ticked(); }
    std::optional<WatchedBoard> board(const QUuid& id) const { return m_tracker.board(id); }
    const BoardTracker& tracker() const { return m_tracker; }
    bool isDetecting() const { return m_detection.isDetecting(); }
    void detectBoards();
    void cancelDetection() { m_detection.cancel(); }
    // The operator ticked exactly these boards.
    void tickBoards(const QList<QUuid>& ids);
    // The window can show the boards now: follow them as they come and go (and read the tool's version
    // once), or stop following them.
    void startWatching();
    void stopWatching();
    // The AVR core was installed: a watch that began without it could not name the boards, so the boards
    // are followed afresh, by a watch that can. Nothing else changes: the choice stays, and the boards it
    // reports again count as there all along.
    void followBoardsAfresh();

    // -- Slots
    const SlotNames& slotNames() const { return m_options.slotNames; }
    // The operator names the slot of a board (by its USB path), as SlotNames::nameSlot() takes it.
    void nameSlot(const QString& slot, const QString& name);

    // -- Uploads
    // The image the uploads take; none while nothing is chosen. Choosing it (again) accepts it as it is
    // on disk now.
    void setImage(const std::optional<QString>& imagePath);
    const std::optional<QString>& image() const { return m_image; }
    // The chosen file changed on disk and the change is not accepted yet.
    bool imageChanged() const { return m_guard.hasChange(); }
    const ImageGuard& imageGuard() const { return m_guard; }
    // "Use the changed image": the operator accepts the file as it is now; boards held for it go on. A
    // change that fails its check is never taken.
    void useChangedImage();
    // Why the changed file cannot be used: its check's refusal; empty when it can (or nothing changed).
    QString changedImageRefusal() const;
    // Why the chosen image as accepted cannot be uploaded; empty when it can, or it has not been read yet.
    QString imageRefusal() const;
    // Station > Retry a Failed Upload: how many more times a failed upload is tried (0 to 3). Under a
    // production job they are the job's, and setting them does nothing.
    int uploadRetries() const { return m_options.retries; }
    // Station > Fleet Store...: where the record is sent on (absent: nowhere); told in optionsChanged().
    // Under a production job it is the job's, and setting it does nothing.
    void setFleetStore(const std::optional<FleetStoreSettings>& settings);
    void setUploadRetries(int retries);
    // Station > Boot Check: the check after each upload from now on; none: off.
    const std::optional<BootCheckSettings>& bootCheck() const { return m_options.bootCheck; }
    // Takes the check unless it cannot be used or a production job sets it: then nothing changes and the
    // refusal (naming the pattern, or the job) is returned; empty when taken.
    QString setBootCheck(const std::optional<BootCheckSettings>& check);
    // Uploads the image to the ticked boards: one board as the single upload, several as rows.
    void uploadToTickedBoards();
    // Uploads the image to exactly these boards as rows, however many they are, beside any rows that run
    // (a board whose upload runs is left to it). For callers that choose boards themselves, as the
    // command line does; boards not present are skipped.
    void uploadToBoards(const QList<QUuid>& ids);
    // Every running upload: the single one and the rows'.
    void cancelUploads();
    bool isUploading() const;
    // The single upload: running, or the last one until rows take its place; null when there is none.
    const UploadJob* singleUpload() const { return m_single.get(); }
    // The rows: several boards at once, and station mode's.
    UploadJobList& jobs() { return m_jobs; }
    const UploadJobList& jobs() const { return m_jobs; }

    // -- Station mode
    bool stationMode() const { return m_stationMode.isOn(); }
    void setStationMode(bool on);
    int stationDone() const { return m_stationMode.done(); }
    int stationFailed() const { return m_stationMode.failed(); }
    // Which boards station mode has served and how its uploads went, in all and per image.
    const StationMode& stationModeState() const { return m_stationMode; }
    // "Station > Reset Counts": the tally starts again from nothing, now.
    void resetStationCounts();
    // Boards plugged in after the image changed, waiting for "Use the changed image".
    QList<WatchedBoard> boardsHeldForImage() const { return m_heldForImage; }
    // Station mode took the board and it waits for its turn or for the image (checked, or its change
    // confirmed), with or without a row.
    bool waitsToBeFlashed(const BoardIdentity& board) const;
    // What the row of `job` is to say instead of how it went, when its board waits to be flashed again
    // (its turn, or the changed image): that earlier result is no longer so. Empty when it does not.
    QString waitingText(const UploadJob& job) const;

    // A core alert is shown or a core installation runs: no upload starts by itself and no second core
    // alert is raised until both are over.
    void setCoreWorkPending(bool pending);

    // -- Record
    const UploadRecorder& recorder() const { return m_recorder; }

    // -- Serial numbers
    // How many numbers the pool has left; none while boards get no numbers or the pool is being read.
    std::optional<qint64> serialNumbersLeft() const { return m_serials.left(); }
    // "Serial numbers left: 958 of 1000 to 1999"; empty while boards get no numbers.
    QString serialNumbersLeftText() const;
    // Station > Serial Numbers: the scheme each board's number comes from; none: boards get none.
    const std::optional<SerialNumberScheme>& serialNumbers() const { return m_options.serialNumbers; }
    // Takes the scheme for the uploads started from now on, unless it cannot be used, a production job
    // sets it or station mode is on: then nothing changes and the refusal (naming the field, the job or
    // station mode) is returned; empty when taken. Uploads under way keep the number they have and settle
    // it in the pool they took it from.
    QString setSerialNumbers(const std::optional<SerialNumberScheme>& scheme);

Q_SIGNALS:
    // The list of boards or the ticks changed.
    void boardsChanged();
    void detectingChanged();
    void uploadingChanged();
    // An upload has ended and been recorded, the single one or a row's: once per job, after its last
    // attempt, so whoever counts results counts each board's upload once.
    void uploadFinished(const UploadJob& job);
    // The single upload started, progressed, ended, or gave way to rows.
    void singleUploadChanged();
    void stationModeChanged();
    // The tally changed (see stationModeState()): an upload was counted, it was reset, or it began.
    void stationCountsChanged();
    // serialNumbersLeft() changed.
    void serialNumbersLeftChanged();
    // Boards began or stopped waiting to be flashed (see waitingText()).
    void waitingChanged();
    // What the operator is to be told in alerts.
    void alertsRaised(const AlertPolicy::Alerts& alerts);
    // A failure that is not an upload's (a detection, the record): the error alert's message.
    void errorRaised(const QString& message);
    void toolVersionRead(const std::optional<QString>& version);
    // The chosen image as read and checked when it was chosen, or when its change was accepted.
    void imageRead(const HexImageReport& report);
    // The chosen image changed on disk (see imageGuard()), or the change was accepted.
    void imageChangedOnDisk();
    void imageChangeAccepted();
    // The chosen image is no longer on disk.
    void imageVanished();
    // A slot was named, by the operator or in other options.
    void slotNamesChanged();
    // The operator changed an option through the station (the retries, a slot's name, station mode), or
    // the station switched station mode off itself: `options` are the station's now.
    void optionsChanged(const StationOptions& options);
    // The boards to tick at the next launch, whenever that changes once the first listing has settled.
    void tickedBoardsToRemember(const QList<BoardIdentity>& boards);
    // A board was plugged in (or reported there from the start: `wasPresent`) or pulled out, told
    // before the station acts on it, so that whoever follows the station hears of the board before
    // of the upload it starts or ends.
    void boardArrived(const WatchedBoard& board, bool wasPresent);
    void boardLeft(const WatchedBoard& board);

private:
    void choiceChanged();
    void listed(const QList<ArduinoBoard>& found);
    void nameJobsBoards();
    void boardPlugged(const WatchedBoard& board, bool wasPresent);
    void boardUnplugged(const WatchedBoard& board);
    void uploadToOne(const WatchedBoard& board, const QString& image);
    void uploadToSeveral(const QList<WatchedBoard>& boards, const QString& image);
    UploadJob& startRow(const WatchedBoard& board, const QString& image, bool startedByOperator);
    void recordUpload(const UploadResult& result, UploadJob& job, std::function<void()> report);
    void prepareJob(UploadJob& job);
    void imageFileChanged();
    void imageFileVanished();
    void imageFirstRead(const ImageGuard::Fingerprint& found);
    // Why `report`'s image is not uploaded: its check's refusal, or that it is not the job's; empty when it is.
    QString refusalOf(const HexImageReport& report) const;
    // Station mode cannot flash with a refused image: says so and leaves it off.
    bool refusesStationMode(const QString& before);
    void releaseBoardsHeldForImage();
    void switchStationMode(bool on);
    void singleUploadEnded();
    void roundEnded(const UploadJobList::Round& round);
    void rowEnded(UploadJob* job);
    void flashOnStation(const WatchedBoard& board);
    void flashWaitingBoardsLater();
    // The boards waiting changed: their rows follow.
    void noteWaiting();
    void flashWaitingBoards();
    bool holdsStation() const;
    // A board found the pool empty: station mode cannot go on.
    void serialPoolEmptied(const UploadJob& job);
    WatchedBoard watchedOrListed(const ArduinoBoard& board) const;

    ConsoleTranscript& m_transcript;
    ConsoleLog& m_console;
    StationOptions m_options;
    std::shared_ptr<const PortSystem> m_ports;
    BoardDetection m_detection;
    BoardTracker m_tracker;
    BoardChoice m_choice;
    UploadJobList m_jobs;
    std::unique_ptr<UploadJob> m_single;
    StationMode m_stationMode;
    // Boards plugged in while station mode had to wait (a single upload, a core alert or installation).
    QList<WatchedBoard> m_waiting;
    // Boards plugged in after the image changed on disk, until the operator accepts the change.
    QList<WatchedBoard> m_heldForImage;
    // How the rows the operator started went, until their round ends.
    QList<BoardIdentity> m_batchFlashed;
    QList<BoardIdentity> m_batchNotFlashed;
    // What tickedBoardsToRemember() said last, or what the station started with.
    QList<BoardIdentity> m_ticksToRemember;
    ImageGuard m_guard;
    std::chrono::milliseconds m_retryDelay;
    // The switching on of station mode each of its running uploads belongs to.
    QHash<const UploadJob*, int> m_stationJobs;
    UploadRecorder m_recorder;
    SerialNumbers m_serials;
    ToolVersionReader m_versionReader;
    // Also: the boards have been followed, so station mode follows the options.
    bool m_versionAsked = false;
    bool m_coreWorkPending = false;
    bool m_detectionEnded = false;
    std::optional<QString> m_image;
};
