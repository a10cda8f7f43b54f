#pragma once

#include "boards/BoardDetection.h"
#include "boards/FirmwareUpload.h"
#include "core/ConsoleLog.h"
#include "core/WindowState.h"
#include "exec/TimeLimitSettings.h"
#include "firmware/FirmwareFolder.h"
#include "firmware/ImageInspection.h"
#include "toolchain/CoreInstaller.h"
#include "toolchain/ShellLauncher.h"
#include "toolchain/ToolInstaller.h"
#include "ui/TranscriptClipboard.h"

#include <QWidget>
#include <memory>

class QVBoxLayout;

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
    };

    explicit ContentView(Dependencies dependencies = {}, QWidget* parent = nullptr);

    WindowState& state() { return m_state; }
    const WindowState& state() const { return m_state; }

    void appendToConsole(const QString& text) { m_console.appendToConsole(text); }
    void copyConsoleToClipboard() { copyTranscriptToClipboard(m_state.consoleOutput()); }
    void detectBoards() { m_boardDetection.detectBoards(); }
    void uploadFirmware() { m_firmwareUpload.uploadFirmware(); }
    void selectHexDirectory() { m_firmwareFolder.selectHexDirectory(); }
    void checkArduinoCliInstallation() { m_toolInstaller.checkArduinoCliInstallation(); }
    void installArduinoCli() { m_toolInstaller.installArduinoCli(); }
    void installAvrCore() { m_coreInstaller.installAvrCore(); }
    void reinstallAvrCore() { m_coreInstaller.reinstallAvrCore(); }
    void cancelDetection() { m_boardDetection.cancel(); }
    void cancelUpload() { m_firmwareUpload.cancel(); }
    void cancelCoreInstallation() { m_coreInstaller.cancel(); }
    void cancelToolInstallation() { m_toolInstaller.cancel(); }
    // Escape: cancels whatever runs.
    void cancelAll();

    FirmwareFolder& firmwareFolder() { return m_firmwareFolder; }

    // What the content area shows, chosen from the flags in this order.
    enum class Screen
    {
        Checking,
        ToolMissing,
        Ready
    };
    Screen screen() const { return m_screen; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    WindowState m_state;
    ConsoleLog m_console;
    ShellLauncher m_shellLauncher;
    BoardDetection m_boardDetection;
    FirmwareUpload m_firmwareUpload;
    FirmwareFolder m_firmwareFolder;
    ToolInstaller m_toolInstaller;
    CoreInstaller m_coreInstaller;
    ImageInspection m_imageInspection;

    void inspectSelectedImage();
    void showScreen();
    QWidget* makeScreen(Screen screen);
    QWidget* makeReadyColumn();

    QVBoxLayout* m_column{};
    QWidget* m_screenWidget{};
    Screen m_screen{Screen::Checking};
};
