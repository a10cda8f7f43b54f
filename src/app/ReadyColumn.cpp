#include "app/ReadyColumn.h"

#include "core/WindowState.h"
#include "ui/ConsolePanel.h"
#include "ui/UploadJobTable.h"
#include "ui/WorkflowPanel.h"

#include <QVBoxLayout>

ReadyColumn::ReadyColumn(WindowState& state, UploadJobTableModel& rows, QWidget* parent)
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
    m_workflow = new WorkflowPanel(state, column);
    m_jobTable = new UploadJobTable(rows, column);
    m_console = new ConsolePanel(state, column);

    const auto showRows = [this, &rows] { m_jobTable->setVisible(rows.rowCount() > 0); };
    showRows();
    connect(&rows, &QAbstractItemModel::rowsInserted, this, showRows);
    connect(&rows, &QAbstractItemModel::rowsRemoved, this, showRows);
    connect(m_console, &ConsolePanel::ownTranscriptRequested, m_jobTable, &QAbstractItemView::clearSelection);

    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(20);
    // The board list and the rows share the height to spare, each up to all its rows; the console keeps
    // its height, and what is left stays below it.
    layout->addWidget(m_workflow, 1);
    layout->addWidget(m_jobTable, 1);
    layout->addWidget(m_console);
    layout->addStretch();
    setWidget(column);
}
