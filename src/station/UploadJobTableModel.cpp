#include "station/UploadJobTableModel.h"

#include "boards/PortOrder.h"
#include "station/UploadJobList.h"

#include <algorithm>

UploadJobTableModel::UploadJobTableModel(UploadJobList& jobs, QObject* parent)
    : QAbstractTableModel(parent)
    , m_jobs(jobs)
{
    // Jobs already in the list are taken in first; the signals bring the later ones.
    for (UploadJob* job : jobs.jobs())
        addRow(job);
    connect(&jobs, &UploadJobList::jobAdded, this, &UploadJobTableModel::addRow);
    connect(&jobs, &UploadJobList::jobsRemoved, this, &UploadJobTableModel::removeRows);
    // Twice a second, so that the displayed second lags by about half a second at most.
    m_ticker.setInterval(500);
    connect(&m_ticker, &QTimer::timeout, this, &UploadJobTableModel::tick);
    m_ticker.start();
}

void UploadJobTableModel::setSlotLabel(SlotLabel label)
{
    m_slotLabel = std::move(label);
    // An empty table has no last row to name: the size minus one would be -1.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, SlotColumn), index(int(m_rows.size()) - 1, SlotColumn));
}

void UploadJobTableModel::setWaitingText(WaitingText text)
{
    m_waitingText = std::move(text);
    waitingChanged();
}

void UploadJobTableModel::waitingChanged()
{
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

QString UploadJobTableModel::minutesAndSeconds(qint64 milliseconds)
{
    // Part seconds are cut off and minutes do not roll over into hours: 125999 ms gives "2:05" and
    // 3600000 ms gives "60:00".
    const qint64 seconds = milliseconds / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

int UploadJobTableModel::rowCount(const QModelIndex& parent) const
{
    // A table is flat, so a valid parent, which is a cell, has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int UploadJobTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant UploadJobTableModel::data(const QModelIndex& index, int role) const
{
    const UploadJob* job = index.isValid() ? jobAt(index.row()) : nullptr;
    if (!job)
        return {};
    // A row whose board waits to be flashed again says so, not how its last upload went.
    const QString waiting = m_waitingText ? m_waitingText(*job) : QString();
    switch (role) {
    case WaitingRole:
        return !waiting.isEmpty() || job->isWaitingToRetry();
    case OutcomeRole:
        if (!waiting.isEmpty())
            return {};
        if (const std::optional<UploadOutcome> outcome = job->outcome())
            return QVariant::fromValue(*outcome);
        return {};
    case RunningRole:
        return job->isRunning();
    case Qt::TextAlignmentRole:
        if (index.column() == TimeColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        // Where the cell is too narrow for all of it, the whole text and the whole reason.
        if (index.column() == ResultColumn)
            return waiting.isEmpty() ? job->wholeResultText() : waiting;
        break;
    case Qt::DisplayRole:
        break;
    default:
        return {};
    }
    switch (index.column()) {
    case PortColumn:
        return job->board().board.port;
    case SlotColumn:
        return m_slotLabel ? m_slotLabel(job->board().identity) : job->board().identity.slot;
    case BoardColumn:
        return job->board().board.name;
    case SerialNumberColumn:
        return job->board().identity.serialNumber;
    case FlashedSerialColumn:
        return job->flashedSerial();
    case ProgressColumn:
        return waiting.isEmpty() ? job->progressText() : tr("Waiting");
    case TimeColumn:
        return waiting.isEmpty() ? minutesAndSeconds(job->elapsedMs()) : QString();
    case ResultColumn:
        return waiting.isEmpty() ? job->resultText() : waiting;
    default:
        return {};
    }
}

QVariant UploadJobTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case PortColumn:
        return tr("Port");
    case SlotColumn:
        return tr("Slot");
    case BoardColumn:
        return tr("Board");
    case SerialNumberColumn:
        return tr("Serial Number");
    case FlashedSerialColumn:
        return tr("Flashed Serial");
    case ProgressColumn:
        return tr("Progress");
    case TimeColumn:
        return tr("Time");
    case ResultColumn:
        return tr("Result");
    default:
        return QString();
    }
}

int UploadJobTableModel::rowOf(const UploadJob* job) const
{
    return int(m_rows.indexOf(job));
}

int UploadJobTableModel::rowOfPort(const QString& port) const
{
    // The newest row of that port: an earlier one may still say how it went.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        // Searching from the end finds the newest, because addRow() puts a later job of the same
        // port below the earlier ones.
        if (m_rows.at(row)->board().board.port == port)
            return row;
    }
    return -1;
}

void UploadJobTableModel::addRow(UploadJob* job)
{
    // In port order; a second row of the same port goes after the first.
    const auto after = std::upper_bound(
        m_rows.cbegin(), m_rows.cend(), job, [](const UploadJob* added, const UploadJob* row) {
            return PortOrder::before(added->board().board.port, row->board().board.port);
        });
    const int row = int(after - m_rows.cbegin());
    beginInsertRows({}, row, row);
    m_rows.insert(row, job);
    endInsertRows();
    connect(job, &UploadJob::changed, this, [this, job] { rowChanged(job); });
}

void UploadJobTableModel::removeRows(const QList<UploadJob*>& jobs)
{
    for (UploadJob* job : jobs) {
        // Looked up afresh for each job, since every removal shifts the rows below it.
        const int row = rowOf(job);
        if (row < 0)
            continue;
        // Ends the row's changed() connection, so the job can no longer reach the model once its
        // row is gone.
        disconnect(job, nullptr, this, nullptr);
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
}

void UploadJobTableModel::rowChanged(const UploadJob* job, int firstColumn, int lastColumn)
{
    // The row is searched for at each change rather than remembered, as insertions and removals
    // move it. A job without a row is ignored.
    const int row = rowOf(job);
    if (row >= 0)
        Q_EMIT dataChanged(index(row, firstColumn), index(row, lastColumn));
}

void UploadJobTableModel::tick()
{
    for (const UploadJob* job : m_rows) {
        // The time of a waiting or ended job stands still, so its cell needs no refresh.
        if (job->isRunning())
            rowChanged(job, TimeColumn, TimeColumn);
    }
}

bool UploadJobTableModel::hasFlashedSerials() const
{
    return std::ranges::any_of(m_rows, [](const UploadJob* job) { return !job->flashedSerial().isEmpty(); });
}
