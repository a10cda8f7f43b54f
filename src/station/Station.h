#pragma once

#include "boards/BoardDetection.h"
#include "boards/BoardTracker.h"
#include "exec/TimeLimitSettings.h"
#include "station/AlertPolicy.h"
#include "station/BoardChoice.h"
#include "station/StationMode.h"
#include "station/StationSettings.h"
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
// them are ticked, the uploads and their rounds, station mode with the boards waiting for it, the upload
// record and the remembered choice. A window shows it and forwards the operator's requests; what
// happened comes back through signals, with what to tell the operator already decided.
class Station : public QObject
{
    Q_OBJECT

public:
    struct Dependencies
    {
        TimeLimitSettings timeLimits;
        // Empty: the running system's serial ports.
        std::shared_ptr<const PortSystem> portSystem;
        // Where uploads.jsonl is kept.
        QString uploadRecordFolder;
        // How long the board watch must be quiet before the boards it reported count as there from the
        // start rather than plugged in.
        std::chrono::milliseconds firstListingSettling{1500};
        // What the station remembers between launches.
        std::shared_ptr<StationSettings> settings;
    };

    // `console` writes into `transcript`, the window's own: detection, the single upload and the
    // station's own lines go there.
    Station(ConsoleTranscript& transcript, ConsoleLog& console, Dependencies dependencies,
            QObject* parent = nullptr);
    ~Station() override;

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

    // -- Uploads
    // The image the uploads take; none while nothing is chosen.
    void setImage(const std::optional<QString>& imagePath) { m_image = imagePath; }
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

    // -- Station mode
    bool stationMode() const { return m_stationMode.isOn(); }
    void setStationMode(bool on);
    int stationDone() const { return m_stationMode.done(); }
    int stationFailed() const { return m_stationMode.failed(); }

    // A core alert is shown or a core installation runs: no upload starts by itself and no second core
    // alert is raised until both are over.
    void setCoreWorkPending(bool pending);

    // -- Record and settings
    const UploadRecorder& recorder() const { return m_recorder; }
    StationSettings& settings() { return *m_settings; }

Q_SIGNALS:
    // The list of boards or the ticks changed.
    void boardsChanged();
    void detectingChanged();
    void uploadingChanged();
    // The single upload started, progressed, ended, or gave way to rows.
    void singleUploadChanged();
    void stationModeChanged();
    void stationCountsChanged();
    // What the operator is to be told in alerts.
    void alertsRaised(const AlertPolicy::Alerts& alerts);
    // A failure that is not an upload's (a detection, the record): the error alert's message.
    void errorRaised(const QString& message);
    void toolVersionRead(const std::optional<QString>& version);

private:
    void choiceChanged();
    void listed(const QList<ArduinoBoard>& found);
    void boardPlugged(const WatchedBoard& board, bool wasPresent);
    void boardUnplugged(const WatchedBoard& board);
    void uploadToOne(const WatchedBoard& board, const QString& image);
    void uploadToSeveral(const QList<WatchedBoard>& boards, const QString& image);
    UploadJob& startRow(const WatchedBoard& board, const QString& image, bool startedByOperator);
    void recordUpload(const UploadResult& result, const WatchedBoard& board, QObject* context,
                      std::function<void()> report);
    void singleUploadEnded();
    void roundEnded(const UploadJobList::Round& round);
    void rowEnded(UploadJob* job);
    void flashOnStation(const WatchedBoard& board);
    void flashWaitingBoardsLater();
    void flashWaitingBoards();
    bool holdsStation() const;
    WatchedBoard watchedOrListed(const ArduinoBoard& board) const;

    ConsoleTranscript& m_transcript;
    ConsoleLog& m_console;
    TimeLimitSettings m_timeLimits;
    std::shared_ptr<const PortSystem> m_ports;
    std::shared_ptr<StationSettings> m_settings;
    BoardDetection m_detection;
    BoardTracker m_tracker;
    BoardChoice m_choice;
    UploadJobList m_jobs;
    std::unique_ptr<UploadJob> m_single;
    StationMode m_stationMode;
    // Boards plugged in while station mode had to wait (a single upload, a core alert or installation).
    QList<WatchedBoard> m_waiting;
    // The switching on of station mode each of its running uploads belongs to.
    QHash<const UploadJob*, int> m_stationJobs;
    UploadRecorder m_recorder;
    ToolVersionReader m_versionReader;
    bool m_versionAsked = false;
    bool m_rememberedStationMode = false;
    bool m_coreWorkPending = false;
    bool m_detectionEnded = false;
    std::optional<QString> m_image;
};
