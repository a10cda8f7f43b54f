#pragma once

#include "app/SystemFileActions.h"
#include "boards/BoardDetection.h"
#include "boards/BoardTracker.h"
#include "boards/FirmwareUpload.h"
#include "core/ConsoleLog.h"
#include "core/WindowState.h"
#include "exec/TimeLimitSettings.h"
#include "firmware/FirmwareFolder.h"
#include "firmware/ImageInspection.h"
#include "station/StationMode.h"
#include "station/StationSettings.h"
#include "station/UploadJobList.h"
#include "station/UploadRecorder.h"
#include "toolchain/CoreInstaller.h"
#include "toolchain/ShellLauncher.h"
#include "toolchain/ToolInstaller.h"
#include "toolchain/ToolVersionReader.h"
#include "ui/TranscriptClipboard.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>

class ConsolePanel;
class QVBoxLayout;
class UploadJobTable;

// The window's content: owns the state and every operation for the life of the window, and
// shows the checking view, the tool-missing screen or the ready column as the state says.
class ContentView : public QWidget
{
    Q_OBJECT

public:
    struct Dependencies
    {
        // Empty: the system's folder dialog.
        FirmwareFolder::FolderChooser folderChooser;
        InstallerSettings installerSettings;
        TimeLimitSettings timeLimits;
        // Empty: the running system's serial ports. Tests answer for the ports themselves.
        std::shared_ptr<const PortSystem> portSystem;
        // Where uploads.jsonl is kept. Empty: the application's data folder.
        QString uploadRecordFolder;
        // Empty: the system's save dialog.
        SaveFileChooser saveFileChooser;
        // Empty: the desktop opens it.
        UrlOpener urlOpener;
        // How long the board watch must be quiet before the boards it reported count as there from the
        // start, rather than plugged in (station mode flashes only those plugged in). Empty: 1.5 s.
        std::optional<std::chrono::milliseconds> firstListingSettling;
        // The INI file the station is remembered in. Empty: the application's own settings.
        QString settingsFile;
    };

    explicit ContentView(Dependencies dependencies = {}, QWidget* parent = nullptr);

    WindowState& state() { return m_state; }
    const WindowState& state() const { return m_state; }

    void appendToConsole(const QString& text) { m_console.appendToConsole(text); }
    void copyConsoleToClipboard() { copyTranscriptToClipboard(shownTranscript()); }
    void detectBoards() { m_boardDetection.detectBoards(); }
    void uploadFirmware();
    void selectHexDirectory() { m_firmwareFolder.selectHexDirectory(); }
    void checkArduinoCliInstallation() { m_toolInstaller.checkArduinoCliInstallation(); }
    void installArduinoCli() { m_toolInstaller.installArduinoCli(); }
    void installAvrCore() { m_coreInstaller.installAvrCore(); }
    void reinstallAvrCore() { m_coreInstaller.reinstallAvrCore(); }
    void cancelDetection() { m_boardDetection.cancel(); }
    // Every upload that runs: the single one, or all the rows'.
    void cancelUpload();
    void cancelCoreInstallation() { m_coreInstaller.cancel(); }
    void cancelToolInstallation() { m_toolInstaller.cancel(); }
    // Escape: cancels whatever runs.
    void cancelAll();
    // Shows the folder of the upload record, creating it if needed.
    void openUploadRecord();
    // Writes the transcript the console shows to a file the operator chooses.
    void saveTranscript();

    const UploadRecorder& uploadRecorder() const { return m_uploadRecorder; }
    // The uploads shown as rows: several boards at once, and station mode's.
    UploadJobList& uploadJobs() { return m_uploadJobs; }
    // Shows the transcript of `job` in the console, or the window's own for null.
    void showTranscriptOf(UploadJob* job);

    FirmwareFolder& firmwareFolder() { return m_firmwareFolder; }
    BoardTracker& boardTracker() { return m_boardTracker; }

    // What the content area shows, chosen from the flags in this order.
    enum class Screen
    {
        Checking,
        ToolMissing,
        Ready
    };
    Screen screen() const { return m_screen; }

Q_SIGNALS:
    // The installed tool's version, read once per launch when the ready column first shows; empty when
    // it could not be read.
    void arduinoCliVersionRead(const std::optional<QString>& version);

protected:
    void showEvent(QShowEvent* event) override;

private:
    WindowState m_state;
    ConsoleLog m_console;
    ShellLauncher m_shellLauncher;
    BoardDetection m_boardDetection;
    BoardTracker m_boardTracker;
    FirmwareUpload m_firmwareUpload;
    FirmwareFolder m_firmwareFolder;
    ToolInstaller m_toolInstaller;
    CoreInstaller m_coreInstaller;
    ImageInspection m_imageInspection;
    UploadRecorder m_uploadRecorder;
    ToolVersionReader m_versionReader;
    bool m_versionAsked = false;
    SaveFileChooser m_saveFileChooser;
    UrlOpener m_urlOpener;
    // The board of the upload running from the ready column, as listed when it began.
    WatchedBoard m_uploadBoard;
    UploadJobList m_uploadJobs;
    TimeLimitSettings m_timeLimits;
    std::shared_ptr<const PortSystem> m_portSystem;
    // The upload whose transcript the console shows; null for the window's own.
    QPointer<UploadJob> m_shownJob;
    QPointer<ConsolePanel> m_consolePanel;
    QPointer<UploadJobTable> m_jobTable;
    StationMode m_station;
    // Boards plugged in while station mode had to wait (a single upload or a core installation ran).
    QList<WatchedBoard> m_stationWaiting;
    // The switching on of station mode each of its running uploads belongs to.
    QHash<const UploadJob*, int> m_stationJobs;

    void switchStationMode();
    void boardPlugged(const WatchedBoard& board, bool wasPresent);
    void boardUnplugged(const WatchedBoard& board);
    void flashOnStation(const WatchedBoard& board);
    void flashWaitingBoards();
    void showStationCounts();

    // What the station remembers between launches, and what of it waits to be applied.
    std::unique_ptr<StationSettings> m_settings;
    QString m_rememberedImage;
    QList<BoardIdentity> m_rememberedBoards;
    bool m_rememberedStationMode = false;
    void restoreStation();
    void tickRememberedBoards();
    void rememberTickedBoards();

    void uploadToSeveral(const QList<ArduinoBoard>& boards);
    UploadJob& startJob(const WatchedBoard& board, const QString& imagePath, bool startedByOperator);
    void reportJobEnd(UploadJob* job);
    void reportRound(const UploadJobList::Round& round);

    void recordUpload(const FirmwareUpload::Record& upload, const WatchedBoard& board, QObject* context,
                      std::function<void()> report);
    void reportRecordFailure(const QString& reason);
    // The transcript the console shows.
    const QString& shownTranscript() const;

    void inspectSelectedImage();
    void showScreen();
    void enterScreen();
    QWidget* makeScreen(Screen screen);
    QWidget* makeReadyColumn();

    QVBoxLayout* m_column{};
    QWidget* m_screenWidget{};
    Screen m_screen{Screen::Checking};
};
