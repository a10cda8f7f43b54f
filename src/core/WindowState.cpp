/*
 * Stores the window's state and announces each real change. Most setters go through one helper
 * that compares, stores and then signals, so setting an equal value is silent. The three
 * transcript setters do the same by hand, because they also count a revision and emit a signal
 * describing the kind of change before the general one. Fields are updated before any signal goes
 * out, so a slot that reads the state back finds the new value.
 */
#include "core/WindowState.h"

WindowState::WindowState(QObject* parent)
    : QObject(parent)
{}

namespace {
// The signal is passed as a pointer to member, so one body serves every field type that has ==.
// Storing comes before emitting because directly connected slots run inside the emit.
template <typename T, typename Signal>
void assign(WindowState* state, T& field, const T& value, Signal changed)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(state->*changed)();
}
} // namespace

void WindowState::setHexDirectory(const std::optional<QString>& value)
{
    assign(this, m_hexDirectory, value, &WindowState::hexDirectoryChanged);
}

// Order counts in the comparison, so the same files listed differently are a change. The selected
// file is not touched here, even when the new list lacks it.
void WindowState::setHexFiles(const QStringList& value)
{
    assign(this, m_hexFiles, value, &WindowState::hexFilesChanged);
}

void WindowState::setSelectedHexFile(const std::optional<QString>& value)
{
    assign(this, m_selectedHexFile, value, &WindowState::selectedHexFileChanged);
}

void WindowState::setDetectedBoards(const QList<ArduinoBoard>& value)
{
    assign(this, m_detectedBoards, value, &WindowState::detectedBoardsChanged);
}

void WindowState::setSelectedBoard(const std::optional<ArduinoBoard>& value)
{
    assign(this, m_selectedBoard, value, &WindowState::selectedBoardChanged);
}

void WindowState::setIsDetecting(bool value)
{
    assign(this, m_isDetecting, value, &WindowState::isDetectingChanged);
}

void WindowState::setIsUploading(bool value)
{
    assign(this, m_isUploading, value, &WindowState::isUploadingChanged);
}

void WindowState::setConsoleOutput(const QString& value)
{
    if (m_consoleOutput == value)
        return;
    m_consoleOutput = value;
    // Raised before the signals, so a slot comparing revisions already sees this change counted.
    ++m_consoleOutputRevision;
    Q_EMIT consoleOutputReplaced();
    Q_EMIT consoleOutputChanged();
}

void WindowState::appendConsoleOutput(const QString& tail)
{
    if (tail.isEmpty())
        return;
    m_consoleOutput += tail;
    ++m_consoleOutputRevision;
    Q_EMIT consoleOutputAppended(tail);
    Q_EMIT consoleOutputChanged();
}

// With "ab\n10%" a call with from 3 and tail "20%" leaves "ab\n20%" and reports "10%" as removed.
// An empty tail just cuts the text at that position.
void WindowState::replaceConsoleOutputTail(qsizetype from, const QString& tail)
{
    Q_ASSERT(from >= 0 && from <= m_consoleOutput.size());
    // Nothing is removed at the very end, so this is announced as an append, and an empty tail
    // stays silent.
    if (from == m_consoleOutput.size()) {
        appendConsoleOutput(tail);
        return;
    }
    // Copied before the truncation, since the signal still has to hand the old text to its
    // receivers.
    const QString removedTail = m_consoleOutput.sliced(from);
    if (removedTail == tail)
        return;
    // Truncating keeps the buffer, so a redrawn line costs its own length, not the transcript's.
    m_consoleOutput.truncate(from);
    m_consoleOutput += tail;
    ++m_consoleOutputRevision;
    Q_EMIT consoleOutputTailReplaced(from, removedTail);
    Q_EMIT consoleOutputChanged();
}

// Setting true while it is already true emits nothing, so a further error is announced by this
// flag only after it has been lowered.
void WindowState::setShowError(bool value)
{
    assign(this, m_showError, value, &WindowState::showErrorChanged);
}

void WindowState::setErrorMessage(const QString& value)
{
    assign(this, m_errorMessage, value, &WindowState::errorMessageChanged);
}

void WindowState::setArduinoCliInstalled(bool value)
{
    assign(this, m_arduinoCliInstalled, value, &WindowState::arduinoCliInstalledChanged);
}

// This flag starts out true, so on a fresh state the first call that signals is the one passing
// false.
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

void WindowState::setIsInspectingImage(bool value)
{
    assign(this, m_isInspectingImage, value, &WindowState::isInspectingImageChanged);
}

void WindowState::setUploadProgress(const UploadProgress& value)
{
    assign(this, m_uploadProgress, value, &WindowState::uploadProgressChanged);
}

// Two uploads ending alike are announced separately only if another status, such as Running, was
// set in between.
void WindowState::setUploadStatus(UploadStatus value)
{
    assign(this, m_uploadStatus, value, &WindowState::uploadStatusChanged);
}
