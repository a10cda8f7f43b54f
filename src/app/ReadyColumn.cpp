#include "app/ReadyColumn.h"

#include "ui/ConsolePanel.h"
#include "ui/UploadJobTable.h"
#include "ui/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <algorithm>

ReadyColumn::ReadyColumn(WindowState& state, QAbstractItemModel& boards, UploadJobTableModel& rows,
                         QWidget* parent)
    : QScrollArea(parent)
{
    // At the smallest window size the column is taller than the window: it scrolls then, rather than
    // squeezing its buttons and pickers.
    setFrameShape(QFrame::NoFrame);
    // The column itself is no stop for the keyboard: the focus goes from control to control, and the
    // column scrolls to the one that has it.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget(this);
    m_workflow = new WorkflowPanel(state, boards, column);
    m_jobTable = new UploadJobTable(rows, column);
    m_console = new ConsolePanel(state, column);

    const auto showRows = [this, &rows] { m_jobTable->setVisible(rows.rowCount() > 0); };
    showRows();
    connect(&rows, &QAbstractItemModel::rowsInserted, this, showRows);
    connect(&rows, &QAbstractItemModel::rowsRemoved, this, showRows);
    connect(m_console, &ConsolePanel::ownTranscriptRequested, m_jobTable, &QAbstractItemView::clearSelection);

    // The steps, then the rows and the console: one column under each other, or side by side when the
    // window is wide enough, so that a laptop's screen shows every step and the console at once.
    auto* results = new QVBoxLayout;
    results->setSpacing(20);
    // The rows keep their natural height (all of them, while there is room); the console takes the
    // height to spare, so that a tall window is not left empty below it.
    results->addWidget(m_jobTable);
    results->addWidget(m_console, 1);
    m_sides = new QBoxLayout(QBoxLayout::TopToBottom, column);
    m_sides->setSpacing(20);
    // The window's own margin is enough: a second one inside it is room that nothing uses.
    m_sides->setContentsMargins(0, 0, 0, 0);
    m_sides->addWidget(m_workflow);
    m_sides->addLayout(results, 1);
    setWidget(column);
}

int ReadyColumn::stepsWidth(int width)
{
    // The steps' share is set by the window's width alone, never by what they or the rows show: a
    // chosen image or row never moves the line between them. On a wide screen they keep a readable
    // width and the rows and the console take the rest.
    return std::min(width * 2 / 5, maxStepsWidth);
}

void ReadyColumn::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    const int width = viewport()->width();
    const bool sideBySide = width >= sideBySideWidth;
    m_sides->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (sideBySide) {
        m_workflow->setFixedWidth(std::max(stepsWidth(width), m_workflow->minimumSizeHint().width()));
    } else {
        m_workflow->setMinimumWidth(0);
        m_workflow->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}
