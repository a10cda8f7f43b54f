/*
 * Keeps the operator's screen in step with WindowState, OperatorCounts and the tile model. The
 * constructor builds the widgets, connects the change signals and then calls each show method once
 * for the initial state. Those methods reread their source and overwrite what is shown, so they
 * may run repeatedly and in any order. m_tiles mirrors the model row by row: inserted or removed
 * rows and resets rebuild it, changed data refreshes single tiles. The button merely emits a
 * request; its caption waits for WindowState to report the new mode.
 */
#include "ui/OperatorView.h"

#include "station/BoardTileModel.h"
#include "station/OperatorCounts.h"
#include "ui/BoardTile.h"
#include "ui/WindowState.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QLabel* makeLabel(QWidget* parent, int pixels, bool bold)
{
    auto* label = new QLabel(parent);
    // Job and file names come from outside, and plain text keeps Qt from reading markup into them.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

} // namespace

// The view holds references to the state, the model and the counts and copies none of them, so all
// three must stay alive as long as it is in use.
OperatorView::OperatorView(WindowState& state, QAbstractItemModel& tiles, OperatorCounts& counts,
                           QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_model(tiles)
    , m_operatorCounts(counts)
{
    m_jobName = makeLabel(this, 36, true);
    m_image = makeLabel(this, BoardTile::minimumTextPixels, false);
    m_counts = makeLabel(this, BoardTile::minimumTextPixels, true);
    m_serialNumbersLeft = makeLabel(this, BoardTile::minimumTextPixels, false);
    m_serialNumbersLeft->setAccessibleName(tr("Serial numbers left"));
    m_noBoards = makeLabel(this, BoardTile::minimumTextPixels, false);
    m_noBoards->setText(tr("Plug in a board"));
    m_noBoards->setAlignment(Qt::AlignCenter);
    m_tileArea = new QWidget(this);
    m_grid = new QGridLayout(m_tileArea);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(12);
    m_stationButton = new QPushButton(this);
    QFont buttonFont = m_stationButton->font();
    buttonFont.setPixelSize(36);
    buttonFont.setBold(true);
    m_stationButton->setFont(buttonFont);
    m_stationButton->setMinimumHeight(72);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_jobName);
    column->addWidget(m_image);
    column->addWidget(m_counts);
    column->addWidget(m_serialNumbersLeft);
    // The hint and the tile area both have stretch 1, but rebuildTiles() shows one of them at a
    // time, so that one gets all the spare height.
    column->addWidget(m_noBoards, 1);
    column->addWidget(m_tileArea, 1);
    column->addWidget(m_stationButton);

    // The mode is read at the click, not when connecting, so the request is for the opposite of
    // the mode at that moment.
    connect(m_stationButton, &QPushButton::clicked, this,
            [this] { Q_EMIT stationModeRequested(!m_state.stationMode()); });
    connect(&state, &WindowState::stationModeChanged, this, &OperatorView::showStationMode);
    for (const auto signal : {&WindowState::selectedHexFileChanged, &WindowState::selectedImageReportChanged})
        connect(&state, signal, this, &OperatorView::showJob);
    connect(&counts, &OperatorCounts::changed, this, &OperatorView::showCounts);
    connect(&state, &WindowState::serialNumbersLeftChanged, this, &OperatorView::showSerialNumbersLeft);
    connect(&tiles, &QAbstractItemModel::modelReset, this, &OperatorView::rebuildTiles);
    connect(&tiles, &QAbstractItemModel::rowsInserted, this, &OperatorView::rebuildTiles);
    connect(&tiles, &QAbstractItemModel::rowsRemoved, this, &OperatorView::rebuildTiles);
    // The range may span several rows; columns and roles are ignored, and each row named has its
    // whole tile redrawn.
    connect(&tiles, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                for (int row = first.row(); row <= last.row(); ++row)
                    showTile(row);
            });
    showJob();
    showCounts();
    showSerialNumbersLeft();
    showStationMode();
    rebuildTiles();
}

void OperatorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The one control: the keyboard's space starts and stops the station from the moment the view shows.
    if (!event->spontaneous())
        m_stationButton->setFocus(Qt::OtherFocusReason);
}

// The copy is kept because image signals also end in showJob(); while a job is set they change
// nothing on screen.
void OperatorView::setJob(const std::optional<OperatorJobSummary>& job)
{
    m_job = job;
    showJob();
}

// Zero boards still give one column, so rebuildTiles() never divides by zero. From nine on, the
// count is spread over three rows, rounded up: 9 gives 3 columns, 10 to 12 give 4, 13 gives 5.
int OperatorView::columnsFor(int count)
{
    if (count <= 3)
        return std::max(count, 1);
    if (count == 4)
        return 2;
    return (count + 1) / 2 <= 4 ? 4 : (count + 2) / 3;
}

// An open job replaces the chosen image entirely; the two are not mixed. Without a job the name
// stays empty, which hides its label.
void OperatorView::showJob()
{
    OperatorJobSummary shown;
    if (m_job) {
        shown = *m_job;
    } else {
        if (const std::optional<QString>& image = m_state.selectedHexFile())
            shown.imageFileName = QFileInfo(*image).fileName();
        if (const std::optional<HexImageReport>& report = m_state.selectedImageReport())
            shown.imageSha256 = report->sha256;
    }
    m_jobName->setText(shown.name);
    m_jobName->setVisible(!shown.name.isEmpty());
    // The hash may be missing while the name is known, so the name is then shown alone. Passing
    // both values to one arg() call fills them in a single pass, so a "%2" in a file name stays as
    // it is.
    if (shown.imageFileName.isEmpty())
        m_image->setText(tr("No image chosen"));
    else if (shown.imageSha256.isEmpty())
        m_image->setText(shown.imageFileName);
    else
        m_image->setText(tr("%1 · SHA-256 %2").arg(shown.imageFileName, shown.shortSha256()));
}

void OperatorView::showCounts()
{
    m_counts->setText(tr("Passed %1 · Failed %2 · Yield %3")
                          .arg(m_operatorCounts.passed())
                          .arg(m_operatorCounts.failed())
                          .arg(m_operatorCounts.yieldText()));
}

void OperatorView::showSerialNumbersLeft()
{
    // Only while boards get numbers: an operator must see the pool running low before it is empty.
    m_serialNumbersLeft->setText(m_state.serialNumbersLeft());
    m_serialNumbersLeft->setVisible(!m_state.serialNumbersLeft().isEmpty());
}

void OperatorView::showStationMode()
{
    const bool on = m_state.stationMode();
    m_stationButton->setText(on ? tr("Stop") : tr("Start"));
    // A screen reader gets the longer name, because "Start" alone does not say what is started.
    m_stationButton->setAccessibleName(on ? tr("Stop station mode") : tr("Start station mode"));
}

void OperatorView::rebuildTiles()
{
    // Deleting a tile also takes it out of the grid. Pointers obtained earlier from tiles() dangle
    // after this.
    qDeleteAll(m_tiles);
    m_tiles.clear();
    const int count = m_model.rowCount();
    const int columns = columnsFor(count);
    for (int row = 0; row < count; ++row) {
        auto* tile = new BoardTile(m_tileArea);
        // Tiles fill row by row: with 4 columns, model row 5 lands in grid row 1, column 1.
        m_grid->addWidget(tile, row / columns, row % columns);
        // The tile must be in the list before showTile(), which looks it up by row and ignores
        // rows beyond the list.
        m_tiles.append(tile);
        showTile(row);
    }
    // Rows and columns of an earlier, larger grid take no room.
    for (int at = 0; at < m_grid->rowCount(); ++at)
        m_grid->setRowStretch(at, at * columns < count ? 1 : 0);
    // QGridLayout does not shrink its row and column counts. Going from 8 boards to 3 leaves a
    // fourth column and a second row, and both get stretch 0 here.
    for (int at = 0; at < m_grid->columnCount(); ++at)
        m_grid->setColumnStretch(at, at < columns ? 1 : 0);
    m_noBoards->setVisible(count == 0);
    m_tileArea->setVisible(count > 0);
}

void OperatorView::showTile(int row)
{
    // A change may be reported for a row that has no tile, or with an invalid index whose row is
    // -1.
    if (row < 0 || row >= m_tiles.size())
        return;
    const QModelIndex at = m_model.index(row, 0);
    BoardTileFace face;
    face.word = at.data(BoardTileModel::WordRole).toString();
    face.detail = at.data(BoardTileModel::DetailRole).toString();
    face.look = at.data(BoardTileModel::LookRole).value<BoardTileFace::Look>();
    m_tiles.at(row)->showFace(at.data(BoardTileModel::TitleRole).toString(), face);
}
