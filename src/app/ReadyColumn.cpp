#include "app/ReadyColumn.h"

#include "ui/ConsolePanel.h"
#include "ui/UploadJobTable.h"
#include "ui/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QBoxLayout>
#include <QResizeEvent>

ReadyColumn::ReadyColumn(WindowState& state, QAbstractItemModel& boards, UploadJobTableModel& rows,
                         QWidget* parent)
    : QScrollArea(parent)
{
    // At the smallest window size the column is taller than the room below the heading: it
    // scrolls then, rather than squeezing its buttons and pickers.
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
    // The rows take the height to spare, up to all of them; the console keeps its height, and what is
    // left stays below it.
    results->addWidget(m_jobTable, 1);
    results->addWidget(m_console);
    results->addStretch();
    m_sides = new QBoxLayout(QBoxLayout::TopToBottom, column);
    m_sides->setSpacing(20);
    // The rows take the height to spare; side by side, the rows and the console get the wider half.
    m_sides->addWidget(m_workflow, 2);
    m_sides->addLayout(results, 3);
    setWidget(column);
}

void ReadyColumn::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    const bool sideBySide = viewport()->width() >= sideBySideWidth;
    m_sides->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // In one column the steps keep their height and the rows below them take what is to spare.
    m_sides->setStretch(0, sideBySide ? 2 : 0);
}
