#pragma once

#include "app/OperatorSounds.h"
#include "app/PassphraseAsker.h"
#include "app/JobDialogs.h"
#include "app/FleetStoreAsker.h"
#include "app/SlotNameAsker.h"
#include "app/SystemFileActions.h"
#include "app/WindowFileActions.h"
#include "app/WindowJobs.h"
#include "core/ConsoleLog.h"
#include "exec/TimeLimitSettings.h"
#include "firmware/FirmwareFolder.h"
#include "fleet/FleetStore.h"
#include "station/BoardListModel.h"
#include "station/BoardTileModel.h"
#include "station/OperatorCounts.h"
#include "station/OperatorJobSummary.h"
#include "station/RememberedFirmware.h"
#include "station/Station.h"
#include "station/StationSettings.h"
#include "station/UploadJobTableModel.h"
#include "toolchain/CoreInstaller.h"
#include "toolchain/ShellLauncher.h"
#include "toolchain/ToolInstaller.h"
#include "ui/WindowState.h"

#include <QObject>
#include <chrono>
#include <memory>
#include <vector>
#include <optional>

class QWidget;

// The window's session root: it makes and owns what the window stands on (the console, the firmware
// folder, the installers, the station and what is remembered between launches) together with the
// window's state, and keeps that state following what they report. Widgets show the state and send the
// operator's requests here.
class WindowSession : public QObject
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
        // Empty: a small dialog asks for the engineer's passphrase.
        PassphraseAsker passphraseAsker;
        // Empty: the operator view's sounds are played.
        CuePlayer cuePlayer;
        // Empty: the system's open dialog chooses a job file; a small dialog asks a new job's name and
        // passphrase. A job is saved through saveFileChooser.
        JobFileOpener jobFileOpener;
        NewJobAsker newJobAsker;
        // Empty: a dialog asks where the record is sent on.
        FleetStoreAsker fleetStoreAsker;
    };

    // `dialogWindow`: the window the system's dialogs open over.
    WindowSession(Dependencies dependencies, QWidget* dialogWindow, QObject* parent = nullptr);
    ~WindowSession() override;

    WindowState& state() { return m_state; }
    const WindowState& state() const { return m_state; }
    Station& station() { return m_station; }
    const Station& station() const { return m_station; }
    // What the window remembers between launches.
    StationSettings& settings() { return m_settings; }
    BoardListModel& boards() { return m_boards; }
    UploadJobTableModel& rows() { return m_rows; }
    FirmwareFolder& firmwareFolder() { return m_firmwareFolder; }
    WindowFileActions& fileActions() { return m_fileActions; }
    // The File menu's production jobs.
    WindowJobs& jobs() { return m_jobs; }

    void appendToConsole(const QString& text) { m_console.appendToConsole(text); }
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
    // "Use the changed image": the chosen file as it is on disk now goes on being flashed.
    void useChangedImage() { m_station.useChangedImage(); }
    // Asks for the name of that slot and gives it; nothing when the slot is not known.
    void nameSlot(const SlotNaming& naming);
    // Shows the folder of the upload record, creating it if needed.
    void openUploadRecord() { m_fileActions.openFolder(m_station.recorder().folder()); }
    // Writes the upload record as CSV to a file the operator chooses.
    void exportUploadRecord() { m_fileActions.exportUploadRecord(m_station.recorder().filePath()); }
    // Station > Fleet Store...: asks where the record is sent on, and sends it there from now on.
    void configureFleetStore();
    // The store the record is sent to; none when it is sent nowhere.
    const FleetStore* fleetStore() const { return m_fleetStore.get(); }
    // The window's one way of telling an error (see WindowState::raiseError).
    void raiseError(const QString& message) { m_state.raiseError(message); }

    // -- The operator view
    BoardTileModel& tiles() { return m_tiles; }
    OperatorCounts& operatorCounts() { return m_operatorCounts; }
    // The job the operator view runs; none: the chosen image, with no job's name.
    const std::optional<OperatorJobSummary>& operatorJob() const { return m_operatorJob; }
    // A job was opened (none: closed): the view shows it and counts from nothing again. `check` tells the
    // engineer's passphrase; none when the job sets none, and the view is then left without asking.
    void openOperatorJob(const std::optional<OperatorJobSummary>& job, PassphraseCheck check = {});
    void enterOperatorView() { m_state.setOperatorView(true); }
    // Leaves the operator view, once the engineer's passphrase is given when one is set. A wrong one
    // keeps the view and says so; cancelled, the view stays and nothing is said.
    void leaveOperatorView();
    // At launch: opens `jobPath` (given on the command line) or, without one, the job the window was last
    // closed with in the operator view, in that view again: closing the window is no way out of it.
    void openJobAtLaunch(const QString& jobPath);
    // The window closes: whether it was in the operator view, and with which job, for the next launch.
    void rememberOperatorView();
    // View > Sounds: each pass and failure shown on the operator view is marked by a sound.
    bool operatorSounds() const { return m_operatorSounds; }
    void setOperatorSounds(bool on);
    // What a wrong passphrase is told with.
    static QString wrongPassphraseText();

Q_SIGNALS:
    // The installed tool's version, read once per launch when the boards are first followed; empty when
    // it could not be read.
    void arduinoCliVersionRead(const std::optional<QString>& version);
    void operatorJobChanged();
    void operatorSoundsChanged();
    // fleetStore() is another one, or none: Station > Fleet Store..., or a job opened or closed.
    void fleetStoreChanged();

private:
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
    BoardTileModel m_tiles;
    OperatorCounts m_operatorCounts;
    std::optional<OperatorJobSummary> m_operatorJob;
    PassphraseCheck m_passphraseCheck;
    PassphraseAsker m_askPassphrase;
    OperatorSounds m_sounds;
    CuePlayer m_playCue;
    bool m_operatorSounds = true;
    WindowJobs m_jobs;
    FleetStoreAsker m_askFleetStore;
    // Stores replaced while their sender still ends (see retireFleetStore()).
    std::vector<std::unique_ptr<FleetStore>> m_retiredFleetStores;
    std::unique_ptr<FleetStore> m_fleetStore;
    QString m_fleetRecordPath;

    // Sends the record as the station's options say now, from the record file it writes now.
    void followFleetStore();
    // A store no longer sent to ends in the background, kept until its sender's thread has ended.
    void retireFleetStore(std::unique_ptr<FleetStore> store);
    // The operator view shows the job open and asks for its passphrase, if it has one, to be left.
    void showJobInOperatorView();
    QString m_operatorJobPath;
    // The job to show in the operator view once it has been opened at launch.
    QString m_resumeInOperatorView;
};
