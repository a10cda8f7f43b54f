#pragma once

#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <chrono>

class ButtonSpinner;
class ElidedLabel;
class FilledButton;
class ImageSummaryLabel;
class UploadProgressBar;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QAbstractItemModel;
class QListView;
class QPushButton;
class WindowState;

// The operator's three steps: choose the firmware, detect and tick boards, upload. It shows the state
// and the boards (a checkable list model, whose ticks it writes), writes the chosen image, and the
// buttons ask for the operations.
class WorkflowPanel : public QWidget
{
    Q_OBJECT

public:
    WorkflowPanel(WindowState& state, QAbstractItemModel& boards, QWidget* parent = nullptr);

    // True when the upload may start: an image and at least one board ticked, the image not refused
    // by its check, no upload or core install running.
    static bool canUpload(const WindowState& state, int tickedBoards);
    // What the upload button says when it is not busy: "3. Upload Firmware", or "Upload to N boards".
    static QString uploadText(int tickedBoards);
    // How long the upload button takes no click after the Cancel beside it has gone: it widens into the
    // place where Cancel was, and a late click meant for Cancel must not start the next upload.
    static constexpr std::chrono::milliseconds clickPause{800};
    // Why nothing is chosen after the chosen image disappeared from disk.
    static QString vanishedText(const QString& path);
    // The folder and the image can be changed: not while an upload or an installation runs, as the
    // other steps cannot, nor while the operator view holds the job.
    static bool canChooseFirmware(const WindowState& state);

    // Up to this many images the picker is short enough to read through; with more, a filter field
    // narrows it.
    static constexpr qsizetype imagesWithoutFilter = 20;
    // Whether the picker lists `fileName` under `filter`: each of the filter's words is in the name,
    // whatever the case.
    static bool matchesFilter(QStringView fileName, QStringView filter);

    // The controls that take the keyboard focus, in reading order: top to bottom, left to right.
    QList<QWidget*> focusOrder() const;

Q_SIGNALS:
    void browseRequested();
    void detectRequested();
    void uploadRequested();
    // "Cancel" beside the busy button: the detection, or the upload or core installation.
    void cancelDetectionRequested();
    void cancelUploadRequested();
    // The operator switched station mode on or off.
    void stationModeRequested(bool on);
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
    void tickAll();
    int tickedCount() const;
    void showBusyState();
    void showImageReport();
    void showUploadProgress();
    void showStationMode();

    WindowState& m_state;
    QAbstractItemModel& m_boards;
    ElidedLabel* m_folderText{};
    QPushButton* m_browseButton{};
    QFrame* m_fileDivider{};
    QWidget* m_fileRow{};
    QComboBox* m_filePicker{};
    QLineEdit* m_fileFilter{};
    QLabel* m_noImagesText{};
    QLabel* m_vanishedText{};
    ImageSummaryLabel* m_imageSummary{};
    QPushButton* m_detectButton{};
    ButtonSpinner* m_detectSpinner{};
    QPushButton* m_cancelDetectionButton{};
    QLabel* m_boardCount{};
    QFrame* m_boardDivider{};
    QWidget* m_boardRow{};
    QListView* m_boardList{};
    QLabel* m_noBoardText{};
    QCheckBox* m_selectAll{};
    FilledButton* m_uploadButton{};
    ButtonSpinner* m_uploadSpinner{};
    QPushButton* m_cancelUploadButton{};
    UploadProgressBar* m_progressBar{};
    QCheckBox* m_stationMode{};
    QLabel* m_stationCounts{};
    QLabel* m_stationImageCounts{};
    QLabel* m_serialNumbersLeft{};
    QLabel* m_singleSerial{};
    QLabel* m_fleetStoreLine{};
    bool m_cancelShown = false;
    QTimer m_clickPause;
};
