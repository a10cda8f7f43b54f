#include "ui/UploadJobTable.h"

#include "station/UploadJobList.h"
#include "ui/UploadProgressBar.h"

#include <QHeaderView>
#include <QPushButton>

namespace {

QString minutesAndSeconds(qint64 milliseconds)
{
    const qint64 seconds = milliseconds / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

UploadJob* jobOf(const QTreeWidgetItem* row)
{
    return row ? static_cast<UploadJob*>(row->data(0, Qt::UserRole).value<QObject*>()) : nullptr;
}

} // namespace

UploadJobTable::UploadJobTable(UploadJobList& jobs, QWidget* parent)
    : QTreeWidget(parent)
    , m_jobs(jobs)
{
    setAccessibleName(tr("Uploads"));
    setColumnCount(ColumnCount);
    setHeaderLabels(
        {tr("Port"), tr("Board"), tr("Serial Number"), tr("Progress"), tr("Time"), tr("Result"), QString()});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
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

    for (UploadJob* job : m_jobs.jobs())
        addRow(job);
    connect(&m_jobs, &UploadJobList::jobAdded, this, &UploadJobTable::addRow);
    connect(&m_jobs, &UploadJobList::jobsRemoved, this, &UploadJobTable::removeRows);
    connect(this, &QTreeWidget::itemSelectionChanged, this,
            [this] { Q_EMIT selectedJobChanged(selectedJob()); });
    // The time of the rows still running counts on by itself.
    m_ticker.setInterval(500);
    connect(&m_ticker, &QTimer::timeout, this, &UploadJobTable::tick);
    m_ticker.start();
}

QSize UploadJobTable::sizeHint() const
{
    // Four rows show without scrolling; more scroll.
    const int rows = std::clamp(topLevelItemCount(), 1, 4);
    const int height =
        topLevelItemCount() > 0 ? rowHeight(indexFromItem(topLevelItem(0))) : fontMetrics().height() + 8;
    return {QTreeWidget::sizeHint().width(),
            header()->sizeHint().height() + rows * height + 2 * frameWidth() + 4};
}

UploadJob* UploadJobTable::selectedJob() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : jobOf(selected.first());
}

QTreeWidgetItem* UploadJobTable::rowOf(const UploadJob* job) const
{
    for (int index = 0; index < topLevelItemCount(); ++index) {
        if (jobOf(topLevelItem(index)) == job)
            return topLevelItem(index);
    }
    return nullptr;
}

void UploadJobTable::addRow(UploadJob* job)
{
    auto* row = new QTreeWidgetItem(this);
    row->setData(0, Qt::UserRole, QVariant::fromValue<QObject*>(job));
    row->setText(PortColumn, job->board().board.port);
    row->setToolTip(PortColumn, job->board().board.port);
    row->setSizeHint(PortColumn, QSize(0, m_rowHeight));
    row->setText(BoardColumn, job->board().board.name);
    row->setText(SerialNumberColumn, job->board().identity.serialNumber);
    row->setTextAlignment(TimeColumn, Qt::AlignRight | Qt::AlignVCenter);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setAccessibleName(tr("Cancel upload to %1").arg(job->board().board.port));
    connect(cancel, &QPushButton::clicked, job, &UploadJob::cancel);
    setItemWidget(row, CancelColumn, cancel);
    connect(job, &UploadJob::changed, this, [this, job] { showJob(job); });
    showJob(job);
    updateGeometry();
}

void UploadJobTable::removeRows(const QList<UploadJob*>& jobs)
{
    for (const UploadJob* job : jobs) {
        disconnect(job, nullptr, this, nullptr);
        delete rowOf(job);
    }
    updateGeometry();
}

void UploadJobTable::showJob(UploadJob* job)
{
    QTreeWidgetItem* row = rowOf(job);
    if (!row)
        return;
    row->setText(ProgressColumn, job->progressText());
    row->setText(TimeColumn, minutesAndSeconds(job->elapsedMs()));
    const QString result = job->resultText();
    row->setText(ResultColumn, result);
    row->setToolTip(ResultColumn, result);
    switch (job->result()) {
    case UploadJob::Result::Done:
        row->setForeground(ResultColumn, UploadProgressBar::successColor());
        break;
    case UploadJob::Result::Failed:
    case UploadJob::Result::TimedOut:
        row->setForeground(ResultColumn, UploadProgressBar::failureColor());
        break;
    default:
        row->setForeground(ResultColumn, palette().text());
        break;
    }
    if (QWidget* cancel = itemWidget(row, CancelColumn))
        cancel->setVisible(!job->hasEnded());
}

void UploadJobTable::tick()
{
    for (UploadJob* job : m_jobs.jobs()) {
        if (job->isRunning()) {
            if (QTreeWidgetItem* row = rowOf(job))
                row->setText(TimeColumn, minutesAndSeconds(job->elapsedMs()));
        }
    }
}
