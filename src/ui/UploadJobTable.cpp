#include "ui/UploadJobTable.h"

#include "station/UploadJob.h"
#include "ui/UploadProgressBar.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace {

// Colours a row's result by how it ended, in the bar's colours, and makes each row as tall as its Cancel.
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
        if (index.column() != UploadJobTableModel::ResultColumn)
            return;
        switch (UploadJob::Result(index.data(UploadJobTableModel::ResultRole).toInt())) {
        case UploadJob::Result::Done:
            option->palette.setColor(QPalette::Text, UploadProgressBar::successColor());
            break;
        case UploadJob::Result::Failed:
        case UploadJob::Result::TimedOut:
            option->palette.setColor(QPalette::Text, UploadProgressBar::failureColor());
            break;
        default:
            break;
        }
    }

private:
    int m_rowHeight;
};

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
    // Ports can be long paths: they give way in the middle, where they say least.
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (const int column : {PortColumn, BoardColumn, ResultColumn})
        header()->setSectionResizeMode(column, QHeaderView::Stretch);
    // The progress column keeps its width while the words in it change.
    header()->setSectionResizeMode(ProgressColumn, QHeaderView::Fixed);
    header()->resizeSection(
        ProgressColumn, fontMetrics().horizontalAdvance(QStringLiteral("Verifying failed at 100 %")) + 12);
    // A row is as tall as its Cancel button.
    m_rowHeight = std::max(QPushButton(tr("Cancel")).sizeHint().height(), fontMetrics().height() + 8);
    setItemDelegate(new RowDelegate(m_rowHeight, this));

    for (int row = 0; row < m_rows.rowCount(); ++row)
        showCancel(row);
    connect(&m_rows, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row)
            showCancel(row);
        updateGeometry();
    });
    connect(&m_rows, &QAbstractItemModel::rowsRemoved, this, [this] { updateGeometry(); });
    // A row that has ended has nothing left to cancel.
    connect(&m_rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                    const QModelIndex cancel = m_rows.index(row, CancelColumn);
                    if (!cancel.data(UploadJobTableModel::RunningRole).toBool() && indexWidget(cancel))
                        setIndexWidget(cancel, nullptr);
                }
            });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Q_EMIT selectedJobChanged(selectedJob()); });
}

void UploadJobTable::showCancel(int row)
{
    UploadJob* job = m_rows.jobAt(row);
    if (!job || job->hasEnded())
        return;
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setAccessibleName(tr("Cancel upload to %1").arg(job->board().board.port));
    connect(cancel, &QPushButton::clicked, job, &UploadJob::cancel);
    setIndexWidget(m_rows.index(row, CancelColumn), cancel);
}

QSize UploadJobTable::sizeHint() const
{
    // Four rows show without scrolling; more scroll.
    const int rows = std::clamp(m_rows.rowCount(), 1, 4);
    const int height = std::max(m_rowHeight, m_rows.rowCount() > 0 ? rowHeight(m_rows.index(0, 0)) : 0);
    return {QTreeView::sizeHint().width(), header()->sizeHint().height() + rows * height + 2 * frameWidth() + 4};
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
