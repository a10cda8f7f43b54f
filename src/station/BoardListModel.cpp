/*
 * Shows the station's boards as checkable rows and passes the operator's ticks back to it. m_rows
 * and m_ticked copy what the views were last told; follow() compares them with the station's
 * present state and signals the difference. setData() asks the station and leaves m_ticked alone,
 * so a check mark changes when a station signal next runs follow().
 */
#include "station/BoardListModel.h"

#include "station/Station.h"

BoardListModel::BoardListModel(Station& station, QObject* parent)
    : QAbstractListModel(parent)
    , m_station(station)
    , m_rows(currentRows())
    , m_ticked(station.tickedBoardIds())
{
    connect(&m_station, &Station::boardsChanged, this, &BoardListModel::follow);
    connect(&m_station, &Station::slotNamesChanged, this, &BoardListModel::follow);
}

QList<BoardListModel::Row> BoardListModel::currentRows() const
{
    QList<Row> rows;
    for (const ArduinoBoard& board : m_station.boards()) {
        const std::optional<WatchedBoard> watched = m_station.board(board.id);
        const QString slot = watched ? m_station.slotNames().slotLabel(watched->identity) : QString();
        const QString name = slot.isEmpty() ? board.name : tr("%1 · %2").arg(slot, board.name);
        rows.append({board, tr("%1 - %2").arg(board.port, name)});
    }
    return rows;
}

void BoardListModel::follow()
{
    const QList<Row> rows = currentRows();
    // Rows compare by board and text, so a renamed slot resets the model as a new board does. The
    // ticks are replaced inside the same reset, so views never see new rows with old ticks.
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        m_ticked = m_station.tickedBoardIds();
        endResetModel();
        return;
    }
    const QList<QUuid> ticked = m_station.tickedBoardIds();
    // The new ticks are stored before any signal goes out, because views answer dataChanged by
    // calling data(), which reads m_ticked.
    const QList<QUuid> before = std::exchange(m_ticked, ticked);
    for (int row = 0; row < m_rows.size(); ++row) {
        const QUuid& id = m_rows.at(row).board.id;
        if (before.contains(id) != ticked.contains(id))
            Q_EMIT dataChanged(index(row), index(row), {Qt::CheckStateRole});
    }
}

int BoardListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QString BoardListModel::rowText(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).text : QString();
}

QVariant BoardListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return row.text;
    case Qt::CheckStateRole:
        return m_ticked.contains(row.board.id) ? Qt::Checked : Qt::Unchecked;
    case BoardIdRole:
        return row.board.id;
    default:
        return {};
    }
}

bool BoardListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const QUuid& id = m_rows.at(index.row()).board.id;
    // The ticks in list order, this row's as asked.
    const bool tick = static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked;
    QList<QUuid> ticked;
    // The station is given the whole set, not one change. With rows A, B, C and A, C ticked,
    // ticking B sends A, B, C, and unticking A sends C.
    for (const Row& row : std::as_const(m_rows)) {
        const bool wasTicked = m_ticked.contains(row.board.id);
        if (row.board.id == id ? tick : wasTicked)
            ticked.append(row.board.id);
    }
    m_station.tickBoards(ticked);
    // True means that the request was passed on; the station may still decide otherwise.
    return true;
}

Qt::ItemFlags BoardListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}
