#pragma once

#include "boards/UploadProgress.h"
#include "core/ArduinoBoard.h"
#include "firmware/HexImageCheck.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// The main window's whole state: plain fields, each announced by a change signal so the widgets
// can render from it. It holds no behaviour. Only the GUI thread touches it.
// File locations (folder and images) are absolute paths.
class WindowState : public QObject
{
    Q_OBJECT

public:
    explicit WindowState(QObject* parent = nullptr);

    const std::optional<QString>& hexDirectory() const { return m_hexDirectory; }
    const QStringList& hexFiles() const { return m_hexFiles; }
    const std::optional<QString>& selectedHexFile() const { return m_selectedHexFile; }
    const QList<ArduinoBoard>& detectedBoards() const { return m_detectedBoards; }
    const std::optional<ArduinoBoard>& selectedBoard() const { return m_selectedBoard; }
    bool isDetecting() const { return m_isDetecting; }
    bool isUploading() const { return m_isUploading; }
    const QString& consoleOutput() const { return m_consoleOutput; }
    // Counts every change of the transcript, so a writer can tell whether its last line is still
    // the one it wrote.
    quint64 consoleOutputRevision() const { return m_consoleOutputRevision; }
    bool showError() const { return m_showError; }
    const QString& errorMessage() const { return m_errorMessage; }
    bool arduinoCliInstalled() const { return m_arduinoCliInstalled; }
    bool isCheckingInstallation() const { return m_isCheckingInstallation; }
    bool isInstalling() const { return m_isInstalling; }
    bool showCoreInstallAlert() const { return m_showCoreInstallAlert; }
    bool isInstallingCore() const { return m_isInstallingCore; }
    bool showArchitectureError() const { return m_showArchitectureError; }

    // Beyond the sixteen fields: the chosen image's check, and how the current or last upload goes.
    enum class UploadStatus
    {
        Idle,
        Running,
        Succeeded,
        Failed,
        Cancelled,
    };
    // The check of the chosen image; absent while none is chosen or it is being read.
    const std::optional<HexImageReport>& selectedImageReport() const { return m_selectedImageReport; }
    bool isInspectingImage() const { return m_isInspectingImage; }
    const UploadProgress& uploadProgress() const { return m_uploadProgress; }
    UploadStatus uploadStatus() const { return m_uploadStatus; }

    void setHexDirectory(const std::optional<QString>& value);
    void setHexFiles(const QStringList& value);
    void setSelectedHexFile(const std::optional<QString>& value);
    void setDetectedBoards(const QList<ArduinoBoard>& value);
    void setSelectedBoard(const std::optional<ArduinoBoard>& value);
    void setIsDetecting(bool value);
    void setIsUploading(bool value);
    // The transcript grows at its end; a line being redrawn replaces the transcript's tail from
    // its start; an installation replaces it whole. Each has its own signal so a view can take
    // the change without reading everything again.
    void setConsoleOutput(const QString& value);
    void appendConsoleOutput(const QString& tail);
    void replaceConsoleOutputTail(qsizetype from, const QString& tail);
    void setShowError(bool value);
    void setErrorMessage(const QString& value);
    void setArduinoCliInstalled(bool value);
    void setIsCheckingInstallation(bool value);
    void setIsInstalling(bool value);
    void setShowCoreInstallAlert(bool value);
    void setIsInstallingCore(bool value);
    void setShowArchitectureError(bool value);
    void setSelectedImageReport(const std::optional<HexImageReport>& value);
    void setIsInspectingImage(bool value);
    void setUploadProgress(const UploadProgress& value);
    void setUploadStatus(UploadStatus value);

Q_SIGNALS:
    void hexDirectoryChanged();
    void hexFilesChanged();
    void selectedHexFileChanged();
    void detectedBoardsChanged();
    void selectedBoardChanged();
    void isDetectingChanged();
    void isUploadingChanged();
    void consoleOutputChanged();
    void showErrorChanged();
    void errorMessageChanged();
    void arduinoCliInstalledChanged();
    void isCheckingInstallationChanged();
    void isInstallingChanged();
    void showCoreInstallAlertChanged();
    void isInstallingCoreChanged();
    void showArchitectureErrorChanged();
    void selectedImageReportChanged();
    void isInspectingImageChanged();
    void uploadProgressChanged();
    void uploadStatusChanged();
    void consoleOutputAppended(const QString& tail);
    // The text from `from` on was `removedTail` and is now consoleOutput().sliced(from).
    void consoleOutputTailReplaced(qsizetype from, const QString& removedTail);
    void consoleOutputReplaced();

private:
    std::optional<QString> m_hexDirectory{};
    QStringList m_hexFiles{};
    std::optional<QString> m_selectedHexFile{};
    QList<ArduinoBoard> m_detectedBoards{};
    std::optional<ArduinoBoard> m_selectedBoard{};
    bool m_isDetecting{false};
    bool m_isUploading{false};
    QString m_consoleOutput;
    quint64 m_consoleOutputRevision{0};
    bool m_showError{false};
    QString m_errorMessage{};
    bool m_arduinoCliInstalled{false};
    bool m_isCheckingInstallation{true};
    bool m_isInstalling{false};
    bool m_showCoreInstallAlert{false};
    bool m_isInstallingCore{false};
    bool m_showArchitectureError{false};
    std::optional<HexImageReport> m_selectedImageReport{};
    bool m_isInspectingImage{false};
    UploadProgress m_uploadProgress{};
    UploadStatus m_uploadStatus{UploadStatus::Idle};
};
