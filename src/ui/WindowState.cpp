/*
 * Stores the window's fields and announces each change once. The plain setters pass through
 * assign(), which compares, stores and then emits, so a listener that reads the state back sees
 * the new value. Writing a value that is already there is silent, which lets a widget write back
 * what it was just shown without starting a loop. Two methods do more: raiseError() combines two
 * fields, and setStationCounts() puts four under one signal.
 */
#include "ui/WindowState.h"

WindowState::WindowState(QObject* parent)
    : ConsoleTranscript(parent)
{}

namespace {
// T is deduced from both the field and the value, so their types must match exactly, and the type
// needs an operator==.
template <typename T, typename Signal>
void assign(WindowState* state, T& field, const T& value, Signal changed)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(state->*changed)();
}
} // namespace

// No folder and an empty path are different values here, so going from one to the other is
// announced.
void WindowState::setHexDirectory(const std::optional<QString>& value)
{
    assign(this, m_hexDirectory, value, &WindowState::hexDirectoryChanged);
}

// The order of the paths counts: the same files in another order are a change.
void WindowState::setHexFiles(const QStringList& value)
{
    assign(this, m_hexFiles, value, &WindowState::hexFilesChanged);
}

// Only the choice changes here. The image's report, the inspecting flag and the vanished image
// keep their values until their own setters are called.
void WindowState::setSelectedHexFile(const std::optional<QString>& value)
{
    assign(this, m_selectedHexFile, value, &WindowState::selectedHexFileChanged);
}

void WindowState::setIsDetecting(bool value)
{
    assign(this, m_isDetecting, value, &WindowState::isDetectingChanged);
}

void WindowState::setIsUploading(bool value)
{
    assign(this, m_isUploading, value, &WindowState::isUploadingChanged);
}

void WindowState::setShowError(bool value)
{
    assign(this, m_showError, value, &WindowState::showErrorChanged);
}

void WindowState::raiseError(const QString& message)
{
    // With "A" on show, raising "B" gives "A", an empty line, then "B". Once the alert is closed,
    // the next message replaces the old text. The text is set before the flag, so a listener to
    // showErrorChanged finds it complete.
    setErrorMessage(m_showError ? m_errorMessage + QStringLiteral("\n\n") + message : message);
    setShowError(true);
}

void WindowState::setErrorMessage(const QString& value)
{
    assign(this, m_errorMessage, value, &WindowState::errorMessageChanged);
}

void WindowState::setArduinoCliInstalled(bool value)
{
    assign(this, m_arduinoCliInstalled, value, &WindowState::arduinoCliInstalledChanged);
}

void WindowState::setIsCheckingInstallation(bool value)
{
    assign(this, m_isCheckingInstallation, value, &WindowState::isCheckingInstallationChanged);
}

void WindowState::setIsInstalling(bool value)
{
    assign(this, m_isInstalling, value, &WindowState::isInstallingChanged);
}

void WindowState::setShowCoreInstallAlert(bool value)
{
    assign(this, m_showCoreInstallAlert, value, &WindowState::showCoreInstallAlertChanged);
}

void WindowState::setIsInstallingCore(bool value)
{
    assign(this, m_isInstallingCore, value, &WindowState::isInstallingCoreChanged);
}

void WindowState::setShowArchitectureError(bool value)
{
    assign(this, m_showArchitectureError, value, &WindowState::showArchitectureErrorChanged);
}

void WindowState::setSelectedImageReport(const std::optional<HexImageReport>& value)
{
    assign(this, m_selectedImageReport, value, &WindowState::selectedImageReportChanged);
}

void WindowState::setVanishedImage(const std::optional<QString>& value)
{
    assign(this, m_vanishedImage, value, &WindowState::vanishedImageChanged);
}

void WindowState::setIsInspectingImage(bool value)
{
    assign(this, m_isInspectingImage, value, &WindowState::isInspectingImageChanged);
}

void WindowState::setNoBoardFound(bool value)
{
    assign(this, m_noBoardFound, value, &WindowState::noBoardFoundChanged);
}

void WindowState::setUploadProgress(const UploadProgress& value)
{
    assign(this, m_uploadProgress, value, &WindowState::uploadProgressChanged);
}

void WindowState::setUploadStatus(const UploadStatus& value)
{
    assign(this, m_uploadStatus, value, &WindowState::uploadStatusChanged);
}

void WindowState::setRunningUploadCount(int value)
{
    assign(this, m_runningUploadCount, value, &WindowState::runningUploadCountChanged);
}

void WindowState::setFleetStoreLine(const QString& value)
{
    assign(this, m_fleetStoreLine, value, &WindowState::fleetStoreLineChanged);
}

void WindowState::setStationMode(bool value)
{
    assign(this, m_stationMode, value, &WindowState::stationModeChanged);
}

void WindowState::setOperatorView(bool value)
{
    assign(this, m_operatorView, value, &WindowState::operatorViewChanged);
}

void WindowState::setSerialNumbersLeft(const QString& value)
{
    assign(this, m_serialNumbersLeft, value, &WindowState::serialNumbersLeftChanged);
}

// The four values change together, so no listener sees a new count beside an old one. Leaving out
// the last two arguments does not keep them: the text per image becomes empty and the start time
// invalid.
void WindowState::setStationCounts(int done, int failed, const QString& perImage, const QDateTime& since)
{
    if (m_stationDoneCount == done && m_stationFailedCount == failed && m_stationImageCounts == perImage &&
        m_stationCountsSince == since)
        return;
    m_stationDoneCount = done;
    m_stationFailedCount = failed;
    m_stationImageCounts = perImage;
    m_stationCountsSince = since;
    Q_EMIT stationCountsChanged();
}
