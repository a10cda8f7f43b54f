#pragma once

#include "core/ConsoleTranscript.h"
#include "core/HexImageReport.h"
#include "core/UploadOutcome.h"
#include "core/UploadProgress.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// What the main window draws: plain fields, each announced by a change signal so the widgets can
// render from it, and the window's console transcript, which it begins with. It holds no behaviour.
// Only the GUI thread touches it. File locations (folder and images) are absolute paths.
class WindowState : public ConsoleTranscript
{
    Q_OBJECT

public:
    explicit WindowState(QObject* parent = nullptr);

    const std::optional<QString>& hexDirectory() const { return m_hexDirectory; }
    const QStringList& hexFiles() const { return m_hexFiles; }
    const std::optional<QString>& selectedHexFile() const { return m_selectedHexFile; }
    bool isDetecting() const { return m_isDetecting; }
    bool isUploading() const { return m_isUploading; }
    bool showError() const { return m_showError; }
    const QString& errorMessage() const { return m_errorMessage; }
    bool arduinoCliInstalled() const { return m_arduinoCliInstalled; }
    bool isCheckingInstallation() const { return m_isCheckingInstallation; }
    bool isInstalling() const { return m_isInstalling; }
    bool showCoreInstallAlert() const { return m_showCoreInstallAlert; }
    bool isInstallingCore() const { return m_isInstallingCore; }
    bool showArchitectureError() const { return m_showArchitectureError; }

    // Beyond the sixteen fields: the chosen image's check, and how the current or last upload goes.
    // The single upload's: whether it runs, else how it ended.
    struct UploadStatus
    {
        bool running = false;
        // How the last upload ended, while none runs; none before the first.
        std::optional<UploadOutcome> outcome;
        // The serial number written into the board's image; empty when none.
        QString flashedSerial;

        bool operator==(const UploadStatus&) const = default;
    };
    // The check of the chosen image; absent while none is chosen or it is being read.
    const std::optional<HexImageReport>& selectedImageReport() const { return m_selectedImageReport; }
    bool isInspectingImage() const { return m_isInspectingImage; }
    // The chosen image that disappeared from disk, until another is chosen: why nothing is chosen.
    const std::optional<QString>& vanishedImage() const { return m_vanishedImage; }
    // Step 2 says no board was found (the station decides when).
    bool noBoardFound() const { return m_noBoardFound; }
    // A folder is chosen and holds no image: step 1 says so where the picker would be.
    bool folderHasNoImages() const { return m_hexDirectory.has_value() && m_hexFiles.isEmpty(); }
    const UploadProgress& uploadProgress() const { return m_uploadProgress; }
    const UploadStatus& uploadStatus() const { return m_uploadStatus; }
    // How many uploads run side by side in the rows of several boards (none for the single upload).
    int runningUploadCount() const { return m_runningUploadCount; }
    // Station mode: every USB serial board plugged in gets the chosen image. The counts are the shift's
    // tally of its uploads, since stationCountsSince() (invalid before it ever counted).
    bool stationMode() const { return m_stationMode; }
    int stationDoneCount() const { return m_stationDoneCount; }
    int stationFailedCount() const { return m_stationFailedCount; }
    // The same counts per image, as the station words them; empty before any.
    const QString& stationImageCounts() const { return m_stationImageCounts; }
    const QDateTime& stationCountsSince() const { return m_stationCountsSince; }
    // The operator view is shown: nothing that changes the job (the folder, the image, the station's
    // settings, job files) is available while it is.
    bool operatorView() const { return m_operatorView; }
    // How many serial numbers the pool has left, as the station words it; empty while boards get none.
    const QString& serialNumbersLeft() const { return m_serialNumbersLeft; }
    // Where the record stands with the fleet store, under the tally; empty when it is sent nowhere.
    const QString& fleetStoreLine() const { return m_fleetStoreLine; }
    void setFleetStoreLine(const QString& value);

    void setHexDirectory(const std::optional<QString>& value);
    void setHexFiles(const QStringList& value);
    void setSelectedHexFile(const std::optional<QString>& value);
    void setIsDetecting(bool value);
    void setIsUploading(bool value);
    void setShowError(bool value);
    // Shows `message` in the error alert. An error raised while the alert is shown joins it, the latest
    // last, so nothing the operator has not seen yet is lost.
    void raiseError(const QString& message);
    void setErrorMessage(const QString& value);
    void setArduinoCliInstalled(bool value);
    void setIsCheckingInstallation(bool value);
    void setIsInstalling(bool value);
    void setShowCoreInstallAlert(bool value);
    void setIsInstallingCore(bool value);
    void setShowArchitectureError(bool value);
    void setSelectedImageReport(const std::optional<HexImageReport>& value);
    void setIsInspectingImage(bool value);
    void setVanishedImage(const std::optional<QString>& value);
    void setNoBoardFound(bool value);
    void setUploadProgress(const UploadProgress& value);
    void setUploadStatus(const UploadStatus& value);
    void setRunningUploadCount(int value);
    void setStationMode(bool value);
    void setOperatorView(bool value);
    void setSerialNumbersLeft(const QString& value);
    void setStationCounts(int done, int failed, const QString& perImage = QString(),
                          const QDateTime& since = QDateTime());

Q_SIGNALS:
    void hexDirectoryChanged();
    void hexFilesChanged();
    void selectedHexFileChanged();
    void isDetectingChanged();
    void isUploadingChanged();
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
    void vanishedImageChanged();
    void noBoardFoundChanged();
    void uploadProgressChanged();
    void uploadStatusChanged();
    void runningUploadCountChanged();
    void stationModeChanged();
    void stationCountsChanged();
    void operatorViewChanged();
    void serialNumbersLeftChanged();
    void fleetStoreLineChanged();

private:
    std::optional<QString> m_hexDirectory{};
    QStringList m_hexFiles{};
    std::optional<QString> m_selectedHexFile{};
    bool m_isDetecting{false};
    bool m_isUploading{false};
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
    std::optional<QString> m_vanishedImage{};
    bool m_noBoardFound{false};
    UploadProgress m_uploadProgress{};
    UploadStatus m_uploadStatus{};
    int m_runningUploadCount{0};
    bool m_stationMode{false};
    int m_stationDoneCount{0};
    int m_stationFailedCount{0};
    QString m_stationImageCounts;
    QString m_fleetStoreLine;
    QDateTime m_stationCountsSince;
    bool m_operatorView{false};
    QString m_serialNumbersLeft;
};
