#include "ui/UploadJobTable.h"

#include "core/UploadOutcome.h"
#include "station/UploadJob.h"
#include "ui/StateColors.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Colours a row's result by how it ended (or that its board waits), makes each row as tall as its Cancel, and
// shortens a port at its start (ports that share a folder differ at their end) and any other text at its end.
class RowDelegate : public QStyledItemDelegate
{
public:
    RowDelegate(int rowHeight, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_rowHeight(rowHeight)
    {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), m_rowHeight));
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode =
            index.column() == UploadJobTableModel::PortColumn ? Qt::ElideLeft : Qt::ElideRight;
        if (index.column() != UploadJobTableModel::ResultColumn)
            return;
        if (index.data(UploadJobTableModel::WaitingRole).toBool()) {
            option->palette.setColor(QPalette::Text, StateColors::warning());
            return;
        }
        const QVariant outcome = index.data(UploadJobTableModel::OutcomeRole);
        if (!outcome.isValid())
            return;
        switch (outcome.value<UploadOutcome>()) {
        case UploadOutcome::Done:
            option->palette.setColor(QPalette::Text, StateColors::success());
            break;
        case UploadOutcome::Failed:
        case UploadOutcome::TimedOut:
            option->palette.setColor(QPalette::Text, StateColors::failure());
            break;
        case UploadOutcome::Cancelled:
            break;
        }
    }

private:
    int m_rowHeight;
};

// Rows that always show, however short the window; a taller one shows more.
constexpr int rowsAlwaysShown = 4;

} // namespace

UploadJobTable::UploadJobTable(UploadJobTableModel& rows, QWidget* parent)
    : QTreeView(parent)
    , m_rows(rows)
{
    setAccessibleName(tr("Uploads"));
    setModel(&m_rows);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    header()->setStretchLastSection(false);
    // The widths are shared out by fitColumns(): whole ports and boards first, the result takes the rest.
    header()->setSectionResizeMode(QHeaderView::Fixed);
    // A row is as tall as its Cancel button.
    const QPushButton cancel(tr("Cancel"));
    m_rowHeight = std::max(cancel.sizeHint().height(), fontMetrics().height() + 8);
    m_cancelWidth = cancel.sizeHint().width() + 4;
    setItemDelegate(new RowDelegate(m_rowHeight, this));

    connect(&m_rows, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first) {
        showCancels();
        fitHeight();
        fitColumns();
        // A row added below the ones in view comes into view.
        scrollTo(m_rows.index(first, 0));
        if (const UploadJob* job = m_rows.jobAt(first);
            job && m_reselect && job->board().board.id == *m_reselect) {
            m_reselect.reset();
            selectionModel()->setCurrentIndex(m_rows.index(first, 0), QItemSelectionModel::ClearAndSelect |
                                                                          QItemSelectionModel::Rows);
        }
    });
    const auto refit = [this] {
        showCancels();
        fitHeight();
        fitColumns();
    };
    connect(&m_rows, &QAbstractItemModel::rowsRemoved, this, refit);
    connect(&m_rows, &QAbstractItemModel::modelReset, this, refit);
    connect(&m_rows, &QAbstractItemModel::layoutChanged, this, refit);
    connect(&m_rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                const qsizetype cancels = cancelButtons().size();
                showCancels();
                if ((topLeft.column() <= ResultColumn && bottomRight.column() >= PortColumn) ||
                    cancels != cancelButtons().size())
                    fitColumns();
            });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Q_EMIT selectedJobChanged(selectedJob()); });
    showCancels();
    fitHeight();
}

void UploadJobTable::showCancels()
{
    // Every running row has its Cancel and no ended row keeps one, whatever came and went before.
    QWidget* previous = this;
    for (int row = 0; row < m_rows.rowCount(); ++row) {
        const QModelIndex index = m_rows.index(row, CancelColumn);
        UploadJob* job = m_rows.jobAt(row);
        QWidget* shown = indexWidget(index);
        const bool running = job && job->isRunning();
        if (!running) {
            if (shown)
                setIndexWidget(index, nullptr);
            continue;
        }
        auto* cancel = qobject_cast<QPushButton*>(shown);
        if (!cancel || cancel->property("job").value<QObject*>() != job) {
            cancel = new QPushButton(tr("Cancel"), this);
            cancel->setProperty("job", QVariant::fromValue<QObject*>(job));
            cancel->setAccessibleName(tr("Cancel upload to %1").arg(job->board().board.port));
            connect(cancel, &QPushButton::clicked, job, &UploadJob::cancel);
            setIndexWidget(index, cancel);
        }
        // The Cancels follow the table in the focus order, row by row.
        QWidget::setTabOrder(previous, cancel);
        previous = cancel;
    }
}

void UploadJobTable::fitHeight()
{
    const int rows = m_rows.rowCount();
    const int chrome = header()->sizeHint().height() + 2 * frameWidth();
    setMinimumHeight(chrome + std::clamp(rows, 1, rowsAlwaysShown) * m_rowHeight);
    setMaximumHeight(chrome + std::max(rows, 1) * m_rowHeight);
    updateGeometry();
}

int UploadJobTable::wantedWidth(int column) const
{
    return std::max(header()->sectionSizeHint(column), sizeHintForColumn(column));
}

void UploadJobTable::fitColumns()
{
    if (m_fitting)
        return;
    m_fitting = true;
    const int available = viewport()->width();
    // What an item view leaves either side of a cell's text.
    const int padding = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 4;
    // A running row's words change with every percent: the column does not jitter with them.
    const int progress =
        std::max(wantedWidth(ProgressColumn),
                 fontMetrics().horizontalAdvance(QStringLiteral("Verifying 100 %")) + padding);
    const int time = wantedWidth(TimeColumn);
    // Room for Cancel only while a row has one, as wide as the widest.
    int cancel = 0;
    for (const QWidget* button : cancelButtons())
        cancel = std::max({cancel, m_cancelWidth, button->sizeHint().width() + 4});
    // A long reason gives way (it is whole in the row's tooltip); a short one, as most are, shows whole.
    const int result = std::max(header()->sectionSizeHint(ResultColumn),
                                std::min(wantedWidth(ResultColumn), fontMetrics().averageCharWidth() * 40));
    int port = wantedWidth(PortColumn);
    // Each column shows its words whole or not at all: when the row is too narrow for everything, a long
    // port is shortened at its start first (where ports that share a folder are alike; it is whole in its
    // tooltip), down to a short port's width; then the serial number is left out, then the board, then
    // the slot; only then is the port shortened further.
    const int shortPort = fontMetrics().averageCharWidth() * 20 + padding;
    std::pair<Column, int> givingWay[] = {{SlotColumn, wantedWidth(SlotColumn)},
                                          {BoardColumn, wantedWidth(BoardColumn)},
                                          {SerialNumberColumn, wantedWidth(SerialNumberColumn)}};
    // A board's own number never gives way: it is what tells this board from the others.
    const int flashed = m_rows.hasFlashedSerials() ? wantedWidth(FlashedSerialColumn) : 0;
    int excess = port + flashed + progress + time + result + cancel - available;
    for (const auto& [column, width] : givingWay)
        excess += width;
    if (excess > 0 && port > shortPort) {
        const int given = std::min(port - shortPort, excess);
        port -= given;
        excess -= given;
    }
    for (auto it = std::rbegin(givingWay); it != std::rend(givingWay) && excess > 0; ++it) {
        excess -= it->second;
        it->second = 0;
    }
    if (excess > 0)
        port = std::max(header()->sectionSizeHint(PortColumn), port - excess);
    int used = port + flashed + progress + time + cancel;
    header()->setSectionHidden(FlashedSerialColumn, flashed == 0);
    if (flashed > 0)
        header()->resizeSection(FlashedSerialColumn, flashed);
    for (const auto& [column, width] : givingWay) {
        header()->setSectionHidden(column, width == 0);
        if (width > 0)
            header()->resizeSection(column, width);
        used += width;
    }
    header()->resizeSection(PortColumn, port);
    header()->resizeSection(ProgressColumn, progress);
    header()->resizeSection(TimeColumn, time);
    header()->resizeSection(ResultColumn, std::max(result, available - used));
    header()->resizeSection(CancelColumn, cancel);
    m_fitting = false;
}

void UploadJobTable::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // With one row selectable, the view would select a neighbour of the current row as it goes: the
    // console would show a board the operator never chose. With no current row, it selects nothing.
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() >= start && current.row() <= end)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    // A row the operator chose that gives way to the same board's next upload (a board back in its slot
    // keeps its row) stays chosen; one that simply goes leaves the window's own console.
    if (const UploadJob* selected = selectedJob();
        selected && m_rows.rowOf(selected) >= start && m_rows.rowOf(selected) <= end) {
        m_reselect = selected->board().board.id;
        QMetaObject::invokeMethod(
            this, [this] { m_reselect.reset(); }, Qt::QueuedConnection);
    }
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void UploadJobTable::updateGeometries()
{
    QTreeView::updateGeometries();
    fitColumns();
}

QSize UploadJobTable::sizeHint() const
{
    // Every row, while the window has room for them: the console takes the rest.
    return {QTreeView::sizeHint().width(), maximumHeight()};
}

void UploadJobTable::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard, the menu is the current row's, shown beside it.
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    const QModelIndex index = fromKeyboard ? currentIndex() : indexAt(event->pos());
    const UploadJob* job = index.isValid() ? m_rows.jobAt(index.row()) : nullptr;
    if (!job)
        return;
    Q_EMIT jobMenuRequested(job, fromKeyboard ? viewport()->mapToGlobal(visualRect(index).center())
                                              : event->globalPos());
}

UploadJob* UploadJobTable::selectedJob() const
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? nullptr : m_rows.jobAt(selected.first().row());
}

QString UploadJobTable::cellText(const QString& port, Column column) const
{
    const int row = m_rows.rowOfPort(port);
    return row < 0 ? QString() : m_rows.index(row, column).data().toString();
}

QWidget* UploadJobTable::cancelButton(const QString& port) const
{
    const int row = m_rows.rowOfPort(port);
    return row < 0 ? nullptr : indexWidget(m_rows.index(row, CancelColumn));
}

QList<QWidget*> UploadJobTable::cancelButtons() const
{
    QList<QWidget*> buttons;
    for (int row = 0; row < m_rows.rowCount(); ++row) {
        if (QWidget* button = indexWidget(m_rows.index(row, CancelColumn)))
            buttons.append(button);
    }
    return buttons;
}
