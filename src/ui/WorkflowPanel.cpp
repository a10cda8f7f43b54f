/*
 * Builds the column of firmware, board and upload steps and keeps it in line with a WindowState
 * and a board model. A click leaves as a signal, while a picked file goes into the state and a
 * tick into the model; the change signals that come back call the show methods, which read the
 * current values and set the widgets. Widgets that would report such a setting as the operator's
 * choice are set with their signals blocked. The two step builders must run before the focus order
 * is set and before the first show calls, as both use the widgets they make.
 */
#include "ui/WorkflowPanel.h"

#include "ui/ButtonSpinner.h"
#include "ui/ElidedLabel.h"
#include "ui/FilledButton.h"
#include "ui/ImageSummaryLabel.h"
#include "ui/SecondaryText.h"
#include "ui/UploadProgressBar.h"
#include "ui/WindowState.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int stepSpacing = 10;
constexpr int stepInset = 10;
constexpr int columnSpacing = 20;

// Gives two results: the box is returned, and its layout comes back through `content`, overwriting
// what the caller had there. The box owns the layout, and widgets added to the layout become the
// box's children.
QGroupBox* makeStepBox(const QString& title, QWidget* parent, QVBoxLayout*& content)
{
    auto* box = new QGroupBox(title, parent);
    content = new QVBoxLayout(box);
    content->setSpacing(stepSpacing);
    content->setContentsMargins(stepInset, stepInset, stepInset, stepInset);
    return box;
}

QFrame* makeDivider(QWidget* parent)
{
    auto* divider = new QFrame(parent);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    return divider;
}

// A picker row: its label, then the pop-up menu taking the rest of the width.
QWidget* makePickerRow(const QString& label, QComboBox* picker, QWidget* parent)
{
    // Adding the picker to this row's layout also moves it under the row, so showing or hiding the
    // row takes the caption and the picker together.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(label, row);
    caption->setBuddy(picker);
    layout->addWidget(caption);
    layout->addWidget(picker, 1);
    // The picker asks for room for twenty characters whatever it holds; sized by its contents, one
    // long file name would widen the whole panel.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker->setMinimumContentsLength(20);
    return row;
}

} // namespace

// The state and the board model are kept by reference and not owned, so both must outlive the
// panel.
WorkflowPanel::WorkflowPanel(WindowState& state, QAbstractItemModel& boards, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_boards(boards)
{
    // Made without a text: showBusyState(), called near the end of this constructor, words it.
    m_uploadButton = new FilledButton(QString(), this);
    m_uploadButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button is pressed so often that it has a key of its own, which does what a click would. (A
    // button's own shortcut would not do: each new text of the button replaces it.)
    auto* uploadKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_U), this);
    uploadKey->setContext(Qt::WindowShortcut);
    // click() emits the same signal as the mouse, so the key and the mouse share one path. The
    // visibility test is needed because click() works on a hidden button too.
    connect(uploadKey, &QShortcut::activated, this, [this] {
        if (m_uploadButton->isEnabled() && m_uploadButton->isVisible())
            m_uploadButton->click();
    });
    m_uploadButton->setToolTip(tr("Upload (%1)").arg(uploadKey->key().toString(QKeySequence::NativeText)));
    m_uploadSpinner = new ButtonSpinner(*m_uploadButton, QSize(20, 20), 0.8);
    m_cancelUploadButton = new QPushButton(tr("Cancel"), this);
    m_cancelUploadButton->setAccessibleName(tr("Cancel upload"));
    auto* uploadRow = new QHBoxLayout;
    uploadRow->addWidget(m_uploadButton, 1);
    uploadRow->addWidget(m_cancelUploadButton);

    m_progressBar = new UploadProgressBar(this);
    m_stationMode = new QCheckBox(tr("Upload automatically when a board is plugged in"), this);
    m_stationMode->setToolTip(
        tr("Station mode: each USB serial board plugged in gets the chosen image at once, "
           "then waits to be unplugged."));
    m_stationCounts = new QLabel(this);
    m_stationCounts->setTextFormat(Qt::PlainText);
    m_stationCounts->setAccessibleName(tr("Station mode uploads"));
    auto* stationRow = new QHBoxLayout;
    stationRow->addWidget(m_stationMode);
    stationRow->addStretch();
    stationRow->addWidget(m_stationCounts);
    auto* uploadColumn = new QVBoxLayout;
    uploadColumn->setSpacing(stepSpacing);
    uploadColumn->addLayout(uploadRow);
    uploadColumn->addWidget(m_progressBar);
    // The single upload's board, told apart from every other by the number it gets.
    m_singleSerial = new QLabel(this);
    m_singleSerial->setTextFormat(Qt::PlainText);
    m_singleSerial->setAccessibleName(tr("Serial number of this upload"));
    m_singleSerial->hide();
    uploadColumn->addWidget(m_singleSerial);
    uploadColumn->addLayout(stationRow);
    // Per image, under the shift's tally: a mixed shift is told apart by the images' digests.
    m_stationImageCounts = new QLabel(this);
    m_stationImageCounts->setTextFormat(Qt::PlainText);
    m_stationImageCounts->setWordWrap(true);
    m_stationImageCounts->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_stationImageCounts->setAccessibleName(tr("Station mode uploads per image"));
    uploadColumn->addWidget(m_stationImageCounts);
    // Under the tally: how far the pool of serial numbers goes, whenever boards get numbers.
    m_serialNumbersLeft = new QLabel(this);
    m_serialNumbersLeft->setTextFormat(Qt::PlainText);
    m_serialNumbersLeft->setWordWrap(true);
    m_serialNumbersLeft->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_serialNumbersLeft->setAccessibleName(tr("Serial numbers left"));
    uploadColumn->addWidget(m_serialNumbersLeft);
    // The server's words may be long: wrapped, never cut short.
    m_fleetStoreLine = new QLabel(this);
    m_fleetStoreLine->setObjectName(QStringLiteral("fleetStoreLine"));
    // As plain text, a "<" or "&" in the line is shown as it is and not read as markup.
    m_fleetStoreLine->setTextFormat(Qt::PlainText);
    m_fleetStoreLine->setWordWrap(true);
    m_fleetStoreLine->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_fleetStoreLine->setAccessibleName(tr("Fleet store"));
    uploadColumn->addWidget(m_fleetStoreLine);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(columnSpacing);
    // These calls create the widgets that focusOrder() and the connections below use; until then
    // those pointers lead nowhere.
    column->addWidget(makeFirmwareStep());
    column->addWidget(makeBoardStep());
    column->addLayout(uploadColumn);
    // Beside the rows, the steps keep their heights and what is left stays below them.
    column->addStretch(1);
    // The upload step was made first; the focus still goes in reading order.
    const QList<QWidget*> order = focusOrder();
    // Each call links one pair, so the ten widgets take nine calls, from Browse to the filter,
    // from the filter to the picker, and so on. The loop starts at 1 because it looks one back.
    for (qsizetype index = 1; index < order.size(); ++index)
        QWidget::setTabOrder(order.at(index - 1), order.at(index));

    m_clickPause.setSingleShot(true);
    m_clickPause.setInterval(clickPause);
    // When the pause ends no state has changed, so this call is what enables the upload button
    // again.
    connect(&m_clickPause, &QTimer::timeout, this, &WorkflowPanel::showBusyState);

    connect(m_browseButton, &QPushButton::clicked, this, &WorkflowPanel::browseRequested);
    connect(m_detectButton, &QPushButton::clicked, this, &WorkflowPanel::detectRequested);
    connect(m_uploadButton, &QPushButton::clicked, this, &WorkflowPanel::uploadRequested);
    connect(m_cancelDetectionButton, &QPushButton::clicked, this, &WorkflowPanel::cancelDetectionRequested);
    connect(m_cancelUploadButton, &QPushButton::clicked, this, &WorkflowPanel::cancelUploadRequested);
    // toggled also fires when the box is set from code, which is why showStationMode() blocks its
    // signals: showing the mode would otherwise request it again.
    connect(m_stationMode, &QCheckBox::toggled, this, [this](bool on) {
        Q_EMIT stationModeRequested(on);
        // The box shows what the station did, not only what was clicked.
        showStationMode();
    });

    // The pickers write the selection back; rows carry the file path or the board's id.
    connect(m_filePicker, &QComboBox::currentIndexChanged, this, [this](int row) {
        // The prompt in row 0 carries no path, so picking it gives an empty string, which is
        // stored as no selection.
        const QString path = m_filePicker->itemData(row).toString();
        m_state.setSelectedHexFile(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
    });
    // clicked, unlike toggled, stays silent when showTickedBoards() sets the box, so that does not
    // lead back into tickAll().
    connect(m_selectAll, &QCheckBox::clicked, this, &WorkflowPanel::tickAll);

    connect(&m_state, &WindowState::hexDirectoryChanged, this, &WorkflowPanel::showFolder);
    connect(&m_state, &WindowState::hexDirectoryChanged, this, [this] {
        // Another folder has other names: its images are not narrowed by what was typed for these.
        const QSignalBlocker quiet(m_fileFilter);
        // showFiles() is called by hand because the blocked filter cannot trigger it, and because
        // clearing an already empty filter would signal nothing. It is needed even when the list
        // of files stays the same, since the "no images" line depends on the folder too.
        m_fileFilter->clear();
        showFiles();
    });
    connect(&m_state, &WindowState::hexFilesChanged, this, &WorkflowPanel::showFiles);
    connect(&m_state, &WindowState::selectedHexFileChanged, this, &WorkflowPanel::showSelectedFile);
    connect(&m_boards, &QAbstractItemModel::modelReset, this, &WorkflowPanel::showBoards);
    connect(&m_boards, &QAbstractItemModel::rowsInserted, this, &WorkflowPanel::showBoards);
    connect(&m_boards, &QAbstractItemModel::rowsRemoved, this, &WorkflowPanel::showBoards);
    // A tick changes no row count, so the list keeps its height; only the "Select all" box and the
    // upload button depend on it.
    connect(&m_boards, &QAbstractItemModel::dataChanged, this, [this] {
        showTickedBoards();
        showBusyState();
    });
    // Whatever showBusyState() reads, directly or through canUpload() and canChooseFirmware(),
    // needs its signal connected here or, as with isInstallingChanged, further down. Without it a
    // button would keep an outdated text or stay enabled when it should not.
    for (const auto signal :
         {&WindowState::isDetectingChanged, &WindowState::isUploadingChanged,
          &WindowState::isInstallingCoreChanged, &WindowState::selectedHexFileChanged,
          &WindowState::selectedImageReportChanged, &WindowState::runningUploadCountChanged,
          &WindowState::vanishedImageChanged, &WindowState::operatorViewChanged})
        connect(&m_state, signal, this, &WorkflowPanel::showBusyState);
    for (const auto signal :
         {&WindowState::selectedImageReportChanged, &WindowState::isInspectingImageChanged,
          &WindowState::selectedHexFileChanged, &WindowState::vanishedImageChanged})
        connect(&m_state, signal, this, &WorkflowPanel::showImageReport);
    for (const auto signal : {&WindowState::uploadStatusChanged, &WindowState::uploadProgressChanged})
        connect(&m_state, signal, this, &WorkflowPanel::showUploadProgress);

    // Signals tell only of later changes, so what the state and the model already hold is shown
    // once here.
    showFolder();
    showFiles();
    showBoards();
    showBusyState();
    showImageReport();
    showUploadProgress();
    showStationMode();
    for (const auto signal : {&WindowState::stationModeChanged, &WindowState::stationCountsChanged,
                              &WindowState::serialNumbersLeftChanged, &WindowState::fleetStoreLineChanged})
        connect(&m_state, signal, this, &WorkflowPanel::showStationMode);
    connect(&m_state, &WindowState::noBoardFoundChanged, this, &WorkflowPanel::showBoards);
    connect(&m_state, &WindowState::isInstallingChanged, this, &WorkflowPanel::showBusyState);
}

// The keyboard's path through the panel, from top to bottom. A new control that takes the focus
// belongs in this list at its place on screen, or Tab reaches it in the order it was created.
QList<QWidget*> WorkflowPanel::focusOrder() const
{
    return {m_browseButton, m_fileFilter, m_filePicker,   m_detectButton,       m_cancelDetectionButton,
            m_selectAll,    m_boardList,  m_uploadButton, m_cancelUploadButton, m_stationMode};
}

// The folder, the picker and the filter share this rule. Detecting is not part of it, so an image
// can be chosen while boards are being looked for.
bool WorkflowPanel::canChooseFirmware(const WindowState& state)
{
    return !state.isUploading() && !state.isInstallingCore() && !state.isInstalling() &&
           !state.operatorView();
}

void WorkflowPanel::showStationMode()
{
    {
        // The braces end the blocking right after the box is set; without it, showing a mode the
        // station turned on would emit stationModeRequested.
        const QSignalBlocker quiet(m_stationMode);
        m_stationMode->setChecked(m_state.stationMode());
    }
    m_stationCounts->setText(
        tr("Done %1 · Failed %2").arg(m_state.stationDoneCount()).arg(m_state.stationFailedCount()));
    const QDateTime& since = m_state.stationCountsSince();
    m_stationCounts->setToolTip(since.isValid() ? tr("Counted since %1; Station > Reset Counts starts again")
                                                      .arg(QLocale().toString(since, QLocale::ShortFormat))
                                                : QString());
    m_stationImageCounts->setText(m_state.stationImageCounts());
    // The tally and its lines per image belong to station mode and hide with it. The serial
    // numbers and the fleet store line depend only on having a text, so they can also show outside
    // station mode.
    m_stationImageCounts->setVisible(m_state.stationMode() && !m_state.stationImageCounts().isEmpty());
    m_stationCounts->setVisible(m_state.stationMode());
    m_serialNumbersLeft->setText(m_state.serialNumbersLeft());
    m_serialNumbersLeft->setVisible(!m_state.serialNumbersLeft().isEmpty());
    m_fleetStoreLine->setText(m_state.fleetStoreLine());
    m_fleetStoreLine->setVisible(!m_state.fleetStoreLine().isEmpty());
}

bool WorkflowPanel::canUpload(const WindowState& state, int tickedBoards)
{
    // Only a report that is present and not accepted refuses the image. While there is no report,
    // the choice alone counts: a chosen file and two ticked boards allow the upload, and the same
    // with a rejecting report or with no tick does not.
    const bool refused = state.selectedImageReport() && !state.selectedImageReport()->isAccepted();
    return state.selectedHexFile().has_value() && tickedBoards > 0 && !refused && !state.isUploading() &&
           !state.isInstallingCore();
}

// The number appears from two boards on: 0 and 1 give "3. Upload Firmware", 3 gives "Upload to 3
// boards".
QString WorkflowPanel::uploadText(int tickedBoards)
{
    return tickedBoards > 1 ? tr("Upload to %n boards", nullptr, tickedBoards) : tr("3. Upload Firmware");
}

QWidget* WorkflowPanel::makeFirmwareStep()
{
    QVBoxLayout* content = nullptr;
    QGroupBox* box = makeStepBox(tr("1. Select Firmware Location"), this, content);

    m_folderText = new ElidedLabel(box);
    m_browseButton = new QPushButton(tr("Browse..."), box);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folderText, 1);
    folderRow->addWidget(m_browseButton);
    content->addLayout(folderRow);

    m_fileDivider = makeDivider(box);
    m_filePicker = new QComboBox(box);
    m_filePicker->setAccessibleName(tr("Firmware file:"));
    m_fileRow = makePickerRow(tr("Firmware file:"), m_filePicker, box);
    m_fileFilter = new QLineEdit(box);
    m_fileFilter->setPlaceholderText(tr("Filter by name"));
    m_fileFilter->setAccessibleName(tr("Filter firmware files"));
    m_fileFilter->setClearButtonEnabled(true);
    // The picker is rebuilt at each keystroke, and also when the clear button empties the field.
    connect(m_fileFilter, &QLineEdit::textChanged, this, &WorkflowPanel::showFiles);
    // Enter goes on to the narrowed list.
    connect(m_fileFilter, &QLineEdit::returnPressed, m_filePicker, &QComboBox::showPopup);
    m_imageSummary = new ImageSummaryLabel(box);
    m_vanishedText = new QLabel(box);
    m_vanishedText->setTextFormat(Qt::PlainText);
    m_vanishedText->setWordWrap(true);
    m_vanishedText->setAccessibleName(tr("Firmware file"));
    SecondaryText::apply(*m_vanishedText);
    m_noImagesText = new QLabel(tr("No .hex files in this folder"), box);
    m_noImagesText->setTextFormat(Qt::PlainText);
    SecondaryText::apply(*m_noImagesText);
    // The order of these calls is the order on screen. All the lines are added once, and
    // showFiles() and showImageReport() choose which are visible; a hidden one takes no room.
    content->addWidget(m_fileDivider);
    content->addWidget(m_fileFilter);
    content->addWidget(m_fileRow);
    content->addWidget(m_noImagesText);
    content->addWidget(m_imageSummary);
    content->addWidget(m_vanishedText);
    return box;
}

QWidget* WorkflowPanel::makeBoardStep()
{
    QVBoxLayout* content = nullptr;
    QGroupBox* box = makeStepBox(tr("2. Detect Arduino Board"), this, content);

    m_detectButton = new QPushButton(box);
    m_detectSpinner = new ButtonSpinner(*m_detectButton, QSize(16, 16), 0.7);
    m_boardCount = new QLabel(box);
    m_boardCount->setTextFormat(Qt::PlainText);
    SecondaryText::apply(*m_boardCount);
    m_cancelDetectionButton = new QPushButton(tr("Cancel"), box);
    m_cancelDetectionButton->setAccessibleName(tr("Cancel detection"));
    auto* detectRow = new QHBoxLayout;
    detectRow->addWidget(m_detectButton);
    detectRow->addWidget(m_cancelDetectionButton);
    detectRow->addStretch();
    detectRow->addWidget(m_boardCount);
    content->addLayout(detectRow);

    m_boardDivider = makeDivider(box);
    m_boardRow = new QWidget(box);
    auto* boardColumn = new QVBoxLayout(m_boardRow);
    boardColumn->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(tr("Boards:"), m_boardRow);
    m_selectAll = new QCheckBox(tr("Select all"), m_boardRow);
    auto* captionRow = new QHBoxLayout;
    captionRow->addWidget(caption);
    captionRow->addStretch();
    captionRow->addWidget(m_selectAll);
    m_boardList = new QListView(m_boardRow);
    // The ticks live in the model and not in the view: tickedCount() reads them there and
    // tickAll() writes them there.
    m_boardList->setModel(&m_boards);
    m_boardList->setAccessibleName(tr("Boards:"));
    // The fixed height comes from fitBoardList(), which has to run whenever the number of rows
    // changes.
    m_boardList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A long port gives way at its start: ports that share a folder differ at their end (ttyACM0,
    // ttyACM1). The whole row is its tooltip.
    m_boardList->setTextElideMode(Qt::ElideLeft);
    m_boardList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_boardList->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // This promises the view that all rows are equally high; fitBoardList() counts on the same
    // when it measures only the first.
    m_boardList->setUniformItemSizes(true);
    caption->setBuddy(m_boardList);
    m_boardList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_boardList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The row under the pointer; from the menu key, Qt asks at the current row.
        QModelIndex row = m_boardList->indexAt(at);
        // A click below the last row falls back to the current row as well. With no current row
        // either, no menu is requested.
        if (!row.isValid())
            row = m_boardList->currentIndex();
        // The signal names the board by its id, which still fits if rows move before the menu is
        // answered. The point is relative to the viewport, so it is the viewport that turns it
        // into a screen position.
        if (row.isValid())
            Q_EMIT boardMenuRequested(row.data(Qt::UserRole).toUuid(),
                                      m_boardList->viewport()->mapToGlobal(at));
    });
    boardColumn->addLayout(captionRow);
    boardColumn->addWidget(m_boardList);
    // A child of the box and not of the board row, because it is shown just when that row is
    // hidden.
    m_noBoardText = new QLabel(tr("No USB serial board found. Plug one in, or press Detect Boards."), box);
    m_noBoardText->setTextFormat(Qt::PlainText);
    m_noBoardText->setWordWrap(true);
    SecondaryText::apply(*m_noBoardText);
    content->addWidget(m_boardDivider);
    content->addWidget(m_boardRow);
    content->addWidget(m_noBoardText);
    return box;
}

void WorkflowPanel::showFolder()
{
    const std::optional<QString>& folder = m_state.hexDirectory();
    if (folder) {
        m_folderText->setText(*folder);
        // The same label shows both the path and the hint, so the hint's look has to be taken off
        // again once there is a folder.
        SecondaryText::reset(*m_folderText);
    } else {
        m_folderText->setText(tr("No directory selected"));
        SecondaryText::apply(*m_folderText);
    }
}

// Rebuilds the picker from the state's files and the typed filter, then has showSelectedFile()
// find the chosen row again, because positions shift with each rebuild. It never changes the
// selection itself.
void WorkflowPanel::showFiles()
{
    // The filter appears only above the limit; with exactly imagesWithoutFilter files there is
    // none. When the list shrinks to that size, text left in the hidden field would go on leaving
    // out files, so it is cleared.
    const bool filtering = m_state.hexFiles().size() > imagesWithoutFilter;
    if (!filtering) {
        // Unblocked, clearing a filled field would emit textChanged and enter this method a second
        // time.
        const QSignalBlocker quiet(m_fileFilter);
        m_fileFilter->clear();
    }
    const QString filter = m_fileFilter->text();
    {
        // Emptying and refilling the picker moves its current row. Unblocked, that would be
        // written to the state as a new choice, and the selected image would be lost at every
        // rebuild.
        const QSignalBlocker quiet(m_filePicker);
        m_filePicker->clear();
        m_filePicker->addItem(tr("Select a .hex file"));
        const std::optional<QString>& selected = m_state.selectedHexFile();
        for (const QString& path : m_state.hexFiles()) {
            const QString name = QFileInfo(path).fileName();
            // The chosen image stays in the list, so the picker never hides what is chosen.
            if (matchesFilter(name, filter) || path == selected)
                m_filePicker->addItem(name, path);
        }
        // A count of 1 means that only the prompt is there. With a filter typed, row 0 then says
        // why the list is empty instead of asking for a choice.
        if (m_filePicker->count() == 1 && !filter.isEmpty())
            m_filePicker->setItemText(0, tr("No file name matches the filter"));
    }
    const bool shown = !m_state.hexFiles().isEmpty();
    m_fileDivider->setVisible(shown || m_state.folderHasNoImages());
    m_fileFilter->setVisible(shown && filtering);
    m_fileRow->setVisible(shown);
    m_noImagesText->setVisible(m_state.folderHasNoImages());
    showSelectedFile();
    showImageReport();
}

// Each word has to occur somewhere in the name, in any order and any case: "uno blink" matches
// "Blink_Uno.hex", "uno mega" does not. A filter that is empty or all spaces has no words, and
// all_of() over nothing is true, so every file matches.
bool WorkflowPanel::matchesFilter(QStringView fileName, QStringView filter)
{
    const QList<QStringView> words = filter.split(u' ', Qt::SkipEmptyParts);
    return std::all_of(words.cbegin(), words.cend(),
                       [fileName](QStringView word) { return fileName.contains(word, Qt::CaseInsensitive); });
}

void WorkflowPanel::showSelectedFile()
{
    const std::optional<QString>& selected = m_state.selectedHexFile();
    // Row 0 is the prompt, the place for no selection. findData() gives -1 for a path that is not
    // listed, so a negative row also means that `selected` holds a value and may be read below.
    const int row = selected ? m_filePicker->findData(*selected) : 0;
    // Chosen from elsewhere while the filter leaves it out: the list takes it in.
    if (row < 0 && m_state.hexFiles().contains(*selected)) {
        // showFiles() lists the chosen path whatever the filter says and then calls this method
        // again. That second pass finds the row, so the two do not keep calling each other.
        showFiles();
        return;
    }
    // A chosen path that is not among the files shows the prompt. The blocker keeps that from
    // reaching the state, where row 0 would clear the selection.
    const QSignalBlocker quiet(m_filePicker);
    m_filePicker->setCurrentIndex(std::max(row, 0));
}

void WorkflowPanel::showBoards()
{
    const int boards = m_boards.rowCount();
    fitBoardList();
    const bool shown = boards > 0;
    m_boardCount->setText(tr("%n board(s) found", nullptr, boards));
    m_boardCount->setVisible(shown);
    // "No board found" and an empty list are not the same: before the state says that none was
    // found, an empty list shows neither the rows nor the message.
    m_boardDivider->setVisible(shown || m_state.noBoardFound());
    m_boardRow->setVisible(shown);
    m_noBoardText->setVisible(!shown && m_state.noBoardFound());
    // With a single board its own tick does the same.
    m_selectAll->setVisible(boards > 1);
    // Rows that come or go change the number of ticks too, so the box and the upload button are
    // worked out again after the list.
    showTickedBoards();
    showBusyState();
}

void WorkflowPanel::fitBoardList()
{
    // Up to eight boards show whole, each row readable, without a scroll bar of their own (the column
    // scrolls when the window is short); more scroll in the list.
    constexpr int rowsAlwaysShown = 8;
    const int count = m_boards.rowCount();
    // An empty list has no row to measure, so its height counts as 0 and only the frame is left.
    const int rowHeight = count == 0 ? 0 : m_boardList->sizeHintForRow(0);
    // The frame, and the pixel the style leaves under the last row.
    const int frame = 2 * m_boardList->frameWidth() + 2;
    // With rows of 20 pixels and a frame width of 1, the frame adds 4: three boards give 64
    // pixels, and twelve give 164, the height of eight.
    m_boardList->setFixedHeight(std::clamp(count, 1, rowsAlwaysShown) * rowHeight + frame);
}

// Counted from the model at each call, with no total kept beside it that could fall out of step
// with the ticks.
int WorkflowPanel::tickedCount() const
{
    int ticked = 0;
    for (int row = 0; row < m_boards.rowCount(); ++row)
        ticked += m_boards.index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked ? 1 : 0;
    return ticked;
}

void WorkflowPanel::showTickedBoards()
{
    const int ticked = tickedCount();
    const int listed = m_boards.rowCount();
    // Zero is tested first, so an empty list, where 0 equals 0, leaves the box unticked. Two ticks
    // out of three show as partly checked.
    m_selectAll->setCheckState(ticked == 0        ? Qt::Unchecked
                               : ticked == listed ? Qt::Checked
                                                  : Qt::PartiallyChecked);
}

void WorkflowPanel::tickAll()
{
    // Anything short of every board ticks them all; all of them, none.
    const Qt::CheckState wanted = tickedCount() < m_boards.rowCount() ? Qt::Checked : Qt::Unchecked;
    // Each write can send dataChanged, which updates the box and the upload button while the loop
    // is still running. `wanted` was settled beforehand, so the changing count cannot turn the
    // later rows the other way.
    for (int row = 0; row < m_boards.rowCount(); ++row)
        m_boards.setData(m_boards.index(row, 0), wanted, Qt::CheckStateRole);
    // The box took a state of its own when clicked; it shows the ticks' again.
    showTickedBoards();
}

// Sets the buttons and the firmware controls from what is running now. Beyond the state it uses
// the ticks, the click pause and m_cancelShown, which remembers whether Cancel was shown at the
// last call.
void WorkflowPanel::showBusyState()
{
    const bool detecting = m_state.isDetecting();
    const bool uploading = m_state.isUploading();
    const bool installingCore = m_state.isInstallingCore();

    m_detectButton->setText(detecting ? tr("Detecting...") : tr("Detect Boards"));
    m_detectSpinner->setRunning(detecting);
    m_detectButton->setEnabled(!detecting && !uploading && !installingCore);
    m_cancelDetectionButton->setVisible(detecting);

    // The core installation is asked about first, so its text wins if an upload is marked as
    // running at the same time.
    if (installingCore)
        m_uploadButton->setText(tr("Installing AVR Core..."));
    else if (uploading)
        m_uploadButton->setText(tr("Uploading..."));
    else
        m_uploadButton->setText(uploadText(tickedCount()));
    m_uploadSpinner->setRunning(uploading || installingCore);
    const bool cancelShown = uploading || installingCore;
    // Catches the moment Cancel goes away. The upload button then stretches over its place, where
    // a click meant for Cancel would start a new upload, so a pause begins. It has to start before
    // the upload button is enabled below, which checks the timer, and m_cancelShown may only be
    // updated after the comparison.
    if (m_cancelShown && !cancelShown)
        m_clickPause.start();
    m_cancelShown = cancelShown;
    m_cancelUploadButton->setVisible(cancelShown);
    // Three uploads side by side give "Cancel All"; one, or the single upload, which is not in
    // this count, gives "Cancel". During a core installation the button stops that instead, so the
    // count is left aside.
    const bool several = m_state.runningUploadCount() > 1 && !installingCore;
    m_cancelUploadButton->setText(several ? tr("Cancel All") : tr("Cancel"));
    m_cancelUploadButton->setAccessibleName(installingCore ? tr("Cancel AVR core installation")
                                            : several      ? tr("Cancel all uploads")
                                                           : tr("Cancel upload"));
    m_uploadButton->setEnabled(canUpload(m_state, tickedCount()) && !m_clickPause.isActive());
    m_uploadButton->setToolTip(m_state.vanishedImage() && !m_state.selectedHexFile()
                                   ? vanishedText(*m_state.vanishedImage())
                                   : QString());
    m_uploadButton->updateGeometry();
    m_browseButton->setEnabled(canChooseFirmware(m_state));
    m_filePicker->setEnabled(canChooseFirmware(m_state));
    m_fileFilter->setEnabled(canChooseFirmware(m_state));
}

void WorkflowPanel::showImageReport()
{
    // Reading comes before any report, so while an image is being inspected a report still held by
    // the state is not shown as its result.
    if (m_state.isInspectingImage())
        m_imageSummary->setChecking();
    else if (const std::optional<HexImageReport>& report = m_state.selectedImageReport())
        m_imageSummary->setReport(*report);
    else
        m_imageSummary->clear();
    // Beside a picker its line is there before an image is chosen.
    m_imageSummary->setVisible(m_state.selectedHexFile().has_value() || !m_state.hexFiles().isEmpty());
    // Independent of the summary above: the vanished image is named even when there are no files
    // and the summary is hidden.
    const std::optional<QString>& vanished = m_state.vanishedImage();
    m_vanishedText->setText(vanished ? vanishedText(*vanished) : QString());
    m_vanishedText->setVisible(vanished.has_value());
}

// The label under the picker and the upload button's tooltip both use this text. It gives the
// file's name without its folder.
QString WorkflowPanel::vanishedText(const QString& path)
{
    return tr("%1 is no longer on disk. Choose a firmware file to upload.").arg(QFileInfo(path).fileName());
}

// Turns the state's status and progress into calls on the progress bar. Both signals lead here and
// may come in either order or repeatedly, so the bar's own look decides whether an upload still
// has to be started on it.
void WorkflowPanel::showUploadProgress()
{
    const WindowState::UploadStatus& status = m_state.uploadStatus();
    m_singleSerial->setText(
        status.flashedSerial.isEmpty() ? QString() : tr("Serial number %1").arg(status.flashedSerial));
    // Before the first upload and after a cancelled one there is nothing to report, so the bar is
    // emptied as well as hidden and the next upload begins from idle.
    if (!status.running && (!status.outcome || status.outcome == UploadOutcome::Cancelled)) {
        m_progressBar->reset();
        m_progressBar->hide();
        m_singleSerial->hide();
        return;
    }
    m_singleSerial->setVisible(!status.flashedSerial.isEmpty());
    if (status.running) {
        // start() sets the time and the percent back to zero, so it may run only once per upload:
        // with reports at 10, 11 and 12 %, only the first finds the bar idle or ended and starts
        // it.
        if (m_progressBar->look() != UploadProgressBar::Look::Waiting &&
            m_progressBar->look() != UploadProgressBar::Look::Running)
            m_progressBar->start();
        m_progressBar->setProgress(m_state.uploadProgress());
    } else {
        // A panel made after the upload ended still shows how it ended.
        if (m_progressBar->look() == UploadProgressBar::Look::Idle)
            m_progressBar->start();
        // The last report goes in before finish(), because the bar ignores reports once it has
        // ended. If it has ended already, both calls do nothing, so a repeated signal changes
        // nothing.
        m_progressBar->setProgress(m_state.uploadProgress());
        // Done alone counts as success; a cancelled upload has returned above, and any other
        // outcome turns the bar red.
        m_progressBar->finish(status.outcome == UploadOutcome::Done);
    }
    m_progressBar->show();
}
