#pragma once

#include <QWidget>

class ButtonSpinner;
class ElidedLabel;
class FilledButton;
class ImageSummaryLabel;
class UploadProgressBar;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class WindowState;

// The operator's three steps: choose the firmware, detect and choose a board, upload. It shows
// the state and writes only the two selections; the buttons ask for the operations.
class WorkflowPanel : public QWidget
{
    Q_OBJECT

public:
    explicit WorkflowPanel(WindowState& state, QWidget* parent = nullptr);

    // True when the upload may start: an image and a board chosen, the image not refused by its
    // check, no upload or core install running.
    static bool canUpload(const WindowState& state);

Q_SIGNALS:
    void browseRequested();
    void detectRequested();
    void uploadRequested();
    // "Cancel" beside the busy button: the detection, or the upload or core installation.
    void cancelDetectionRequested();
    void cancelUploadRequested();

private:
    QWidget* makeFirmwareStep();
    QWidget* makeBoardStep();
    void showFolder();
    void showFiles();
    void showSelectedFile();
    void showBoards();
    void showSelectedBoard();
    void showBusyState();
    void showImageReport();
    void showUploadProgress();

    WindowState& m_state;
    ElidedLabel* m_folderText{};
    QPushButton* m_browseButton{};
    QFrame* m_fileDivider{};
    QWidget* m_fileRow{};
    QComboBox* m_filePicker{};
    ImageSummaryLabel* m_imageSummary{};
    QPushButton* m_detectButton{};
    ButtonSpinner* m_detectSpinner{};
    QPushButton* m_cancelDetectionButton{};
    QLabel* m_boardCount{};
    QFrame* m_boardDivider{};
    QWidget* m_boardRow{};
    QComboBox* m_boardPicker{};
    FilledButton* m_uploadButton{};
    ButtonSpinner* m_uploadSpinner{};
    QPushButton* m_cancelUploadButton{};
    UploadProgressBar* m_progressBar{};
};
