#pragma once

#include <QUuid>
#include <QWidget>

class ButtonSpinner;
class ElidedLabel;
class FilledButton;
class ImageSummaryLabel;
class UploadProgressBar;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class WindowState;

// The operator's three steps: choose the firmware, detect and tick boards, upload. It shows the state
// and writes only the selections (the image, the ticked boards); the buttons ask for the operations.
class WorkflowPanel : public QWidget
{
    Q_OBJECT

public:
    explicit WorkflowPanel(WindowState& state, QWidget* parent = nullptr);

    // True when the upload may start: an image and at least one board chosen, the image not refused
    // by its check, no upload or core install running.
    static bool canUpload(const WindowState& state);
    // What the upload button says when it is not busy: "3. Upload Firmware", or "Upload to N boards".
    static QString uploadText(const WindowState& state);
    // The folder and the image can be changed: not while an upload or an installation runs, as the
    // other steps cannot.
    static bool canChooseFirmware(const WindowState& state);

    // The controls that take the keyboard focus, in reading order: top to bottom, left to right.
    QList<QWidget*> focusOrder() const;

Q_SIGNALS:
    void browseRequested();
    void detectRequested();
    void uploadRequested();
    // "Cancel" beside the busy button: the detection, or the upload or core installation.
    void cancelDetectionRequested();
    void cancelUploadRequested();
    // The operator asked for the menu of a listed board (the mouse's right button or the menu key).
    void boardMenuRequested(const QUuid& boardId, const QPoint& globalPosition);

private:
    QWidget* makeFirmwareStep();
    QWidget* makeBoardStep();
    void showFolder();
    void showFiles();
    void showSelectedFile();
    void showBoards();
    void fitBoardList();
    void showTickedBoards();
    void tickFromList();
    void showBusyState();
    void showImageReport();
    void showUploadProgress();
    void showStationMode();

    WindowState& m_state;
    ElidedLabel* m_folderText{};
    QPushButton* m_browseButton{};
    QFrame* m_fileDivider{};
    QWidget* m_fileRow{};
    QComboBox* m_filePicker{};
    QLabel* m_noImagesText{};
    ImageSummaryLabel* m_imageSummary{};
    QPushButton* m_detectButton{};
    ButtonSpinner* m_detectSpinner{};
    QPushButton* m_cancelDetectionButton{};
    QLabel* m_boardCount{};
    QFrame* m_boardDivider{};
    QWidget* m_boardRow{};
    QListWidget* m_boardList{};
    QLabel* m_noBoardText{};
    QCheckBox* m_selectAll{};
    FilledButton* m_uploadButton{};
    ButtonSpinner* m_uploadSpinner{};
    QPushButton* m_cancelUploadButton{};
    UploadProgressBar* m_progressBar{};
    QCheckBox* m_stationMode{};
    QLabel* m_stationCounts{};
    QLabel* m_stationImageCounts{};
};
