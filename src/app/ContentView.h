#pragma once

#include "app/SlotNameAsker.h"
#include "app/SystemFileActions.h"
#include "app/WindowFileActions.h"
#include "core/ConsoleLog.h"
#include "exec/TimeLimitSettings.h"
#include "firmware/FirmwareFolder.h"
#include "station/BoardListModel.h"
#include "station/RememberedFirmware.h"
#include "station/Station.h"
#include "station/StationSettings.h"
#include "station/UploadJobTableModel.h"
#include "toolchain/CoreInstaller.h"
#include "toolchain/ShellLauncher.h"
#include "toolchain/ToolInstaller.h"
#include "ui/TranscriptClipboard.h"
#include "ui/WindowState.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class ReadyColumn;
class QVBoxLayout;

// The window's content: composes the screens, shows the station and the window's state, and forwards
// what the operator asks for. The decisions (which boards, when an upload starts, what the operator is
// told) are the station's.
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
        // Where the slots of boards are read (sysfs). Empty: the system's own, /sys.
        QString sysRoot;
        // Empty: a small dialog asks for a slot's name.
        SlotNameAsker slotNameAsker;
    };

    explicit ContentView(Dependencies dependencies = {}, QWidget* parent = nullptr);
    ~ContentView() override;

    WindowState& state() { return m_state; }
    const WindowState& state() const { return m_state; }
    Station& station() { return m_station; }
    // What the window remembers between launches.
    StationSettings& settings() { return m_settings; }

    void appendToConsole(const QString& text) { m_console.appendToConsole(text); }
    void copyConsoleToClipboard() { copyTranscriptToClipboard(shownTranscript()); }
    void detectBoards() { m_station.detectBoards(); }
    void uploadFirmware() { m_station.uploadToTickedBoards(); }
    void selectHexDirectory() { m_firmwareFolder.selectHexDirectory(); }
    void checkArduinoCliInstallation() { m_toolInstaller.checkArduinoCliInstallation(); }
    void installArduinoCli() { m_toolInstaller.installArduinoCli(); }
    void installAvrCore() { m_coreInstaller.installAvrCore(); }
    void reinstallAvrCore() { m_coreInstaller.reinstallAvrCore(); }
    void cancelDetection() { m_station.cancelDetection(); }
    // Every upload that runs: the single one, or all the rows'.
    void cancelUpload() { m_station.cancelUploads(); }
    void cancelCoreInstallation() { m_coreInstaller.cancel(); }
    void cancelToolInstallation() { m_toolInstaller.cancel(); }
    // Escape: cancels whatever runs.
    void cancelAll();
    // Shows the folder of the upload record, creating it if needed.
    void openUploadRecord() { m_fileActions.openFolder(uploadRecorder().folder()); }
    // Writes the transcript the console shows to a file the operator chooses.
    void saveTranscript() { m_fileActions.saveTranscript(shownTranscript()); }
    // "Use the changed image": the chosen file as it is on disk now goes on being flashed.
    void useChangedImage();
    // Asks for the name of that slot and gives it; nothing when the slot is not known.
    void nameSlot(const SlotNaming& naming);
    // Writes the upload record as CSV to a file the operator chooses.
    void exportUploadRecord() { m_fileActions.exportUploadRecord(uploadRecorder().filePath()); }

    const UploadRecorder& uploadRecorder() const { return m_station.recorder(); }
    UploadJobList& uploadJobs() { return m_station.jobs(); }
    // Shows the transcript of `job` in the console, or the window's own for null.
    void showTranscriptOf(const UploadJob* job);

    FirmwareFolder& firmwareFolder() { return m_firmwareFolder; }
    const BoardTracker& boardTracker() const { return m_station.tracker(); }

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
    void showStation();
    void showSingleUpload();
    void showAlerts(const AlertPolicy::Alerts& alerts);
    void raiseError(const QString& message);
    void inspectSelectedImage();
    // The transcript the console shows.
    const QString& shownTranscript() const;
    void showScreen();
    QWidget* makeScreen(Screen screen);

    WindowState m_state;
    ConsoleLog m_console;
    ShellLauncher m_shellLauncher;
    FirmwareFolder m_firmwareFolder;
    ToolInstaller m_toolInstaller;
    CoreInstaller m_coreInstaller;
    StationSettings m_settings;
    Station m_station;
    RememberedFirmware m_rememberedFirmware;
    BoardListModel m_boards;
    UploadJobTableModel m_rows;
    WindowFileActions m_fileActions;
    SlotNameAsker m_askSlotName;
    // The upload whose transcript the console shows; null for the window's own.
    QPointer<const UploadJob> m_shownJob;
    QPointer<ReadyColumn> m_readyColumn;

    QVBoxLayout* m_column{};
    QWidget* m_screenWidget{};
    Screen m_screen{Screen::Checking};
};
