/*
 * Keeps one tile per port in step with the station. Signals from the station, its job list and the
 * jobs end in refreshSoon(), which queues a single refresh(). That builds the tiles anew in
 * tilesNow() and compares them with m_tiles: other ports reset the model, while a changed face or
 * title updates its row. For each port uploadOn() picks the job that speaks for the board, and
 * withoutUpload() answers when there is none.
 */
#include "station/BoardTileModel.h"

#include "boards/PortOrder.h"
#include "boards/UploadFailureReason.h"
#include "station/Station.h"

#include <algorithm>

BoardTileModel::BoardTileModel(const Station& station, QObject* parent)
    : QAbstractListModel(parent)
    , m_station(station)
{
    for (const auto signal : {&Station::boardsChanged, &Station::stationModeChanged, &Station::waitingChanged,
                              &Station::slotNamesChanged, &Station::uploadingChanged})
        connect(&station, signal, this, &BoardTileModel::refreshSoon);
    // Not in the loop above, because the connection must move to the new upload before its
    // progress can be heard.
    connect(&station, &Station::singleUploadChanged, this, [this] {
        followSingleUpload();
        refreshSoon();
    });
    const UploadJobList& jobs = station.jobs();
    const auto followJob = [this](const UploadJob* job) {
        connect(job, &UploadJob::changed, this, &BoardTileModel::refreshSoon);
    };
    // Jobs that exist before the model does are followed here; later ones arrive through jobAdded.
    for (const UploadJob* job : jobs.jobs())
        followJob(job);
    connect(&jobs, &UploadJobList::jobAdded, this, [this, followJob](const UploadJob* job) {
        followJob(job);
        refreshSoon();
    });
    // Told before the jobs go: the tiles are made again once they have.
    connect(&jobs, &UploadJobList::jobsRemoved, this, [this](const QList<UploadJob*>& removed) {
        // Cuts the connections while the jobs still exist; the queued refresh then reads the list
        // without them.
        for (const UploadJob* job : removed)
            disconnect(job, nullptr, this, nullptr);
        refreshSoon();
    });
    followSingleUpload();
    // Filled without a reset: no view can be attached during construction.
    m_tiles = tilesNow();
}

int BoardTileModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_tiles.size());
}

QVariant BoardTileModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_tiles.size())
        return {};
    const Tile& tile = m_tiles.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return tile.face.text();
    case TitleRole:
        return tile.title;
    case PortRole:
        return tile.port;
    case WordRole:
        return tile.face.word;
    case DetailRole:
        return tile.face.detail;
    case LookRole:
        return QVariant::fromValue(tile.face.look);
    default:
        return {};
    }
}

QHash<int, QByteArray> BoardTileModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    // Added to Qt's own names, so "display" and the other standard roles stay usable.
    names.insert(TitleRole, "title");
    names.insert(PortRole, "port");
    names.insert(WordRole, "word");
    names.insert(DetailRole, "detail");
    names.insert(LookRole, "look");
    return names;
}

TileUpload BoardTileModel::uploadOf(const UploadJob& job, const QString& waitingText)
{
    TileUpload upload;
    upload.started = job.hasStarted();
    upload.waitingToRetry = job.isWaitingToRetry();
    upload.outcome = job.outcome();
    upload.progress = job.progress();
    // Other outcomes need no reason here: the tile's face words a timeout or a cancellation
    // itself.
    if (upload.outcome == UploadOutcome::Failed)
        upload.reason = UploadFailureReason::shortReason(job.uploadResult().error);
    // The station's waiting text serves as a flag: any text at all means that the board waits.
    upload.boardWaits = !waitingText.isEmpty();
    return upload;
}

void BoardTileModel::followSingleUpload()
{
    // Without this, a replaced upload would go on causing refreshes. On a connection that was
    // never made it does nothing.
    disconnect(m_singleUpload);
    if (const UploadJob* single = m_station.singleUpload())
        m_singleUpload = connect(single, &UploadJob::changed, this, &BoardTileModel::refreshSoon);
}

const UploadJob* BoardTileModel::uploadOn(const QString& port) const
{
    const QList<UploadJob*>& rows = m_station.jobs().jobs();
    // Searched from the end, so of several rows for one port the last in the list is found.
    const auto row = std::find_if(rows.crbegin(), rows.crend(),
                                  [&port](const UploadJob* job) { return job->board().board.port == port; });
    const UploadJob* newestRow = row == rows.crend() ? nullptr : *row;
    const UploadJob* single = m_station.singleUpload();
    // With a finished row and a running single upload on the same port, the single upload speaks;
    // once it has ended, the row speaks again.
    if (single && single->board().board.port == port && (!newestRow || single->isRunning()))
        return single;
    return newestRow;
}

BoardWithoutUpload BoardTileModel::withoutUpload(const BoardIdentity& board) const
{
    if (!m_station.stationMode())
        return BoardWithoutUpload::StationModeOff;
    // A board that station mode has not served yet counts as waiting too, so "left alone" needs a
    // board that is served and not waiting.
    if (m_station.waitsToBeFlashed(board) || !m_station.stationModeState().isServed(board))
        return BoardWithoutUpload::Waits;
    return BoardWithoutUpload::LeftAlone;
}

QList<BoardTileModel::Tile> BoardTileModel::tilesNow() const
{
    // Every board present, and every board an upload is shown for; each port once.
    QList<WatchedBoard> boards;
    // The first board taken for a port wins. Listed boards are taken before those held by jobs, so
    // the present identity, and with it the slot name, comes before the one a job started with.
    const auto take = [&boards](const WatchedBoard& board) {
        const bool known = std::ranges::any_of(
            boards, [&board](const WatchedBoard& taken) { return taken.board.port == board.board.port; });
        if (!known && !board.board.port.isEmpty())
            boards.append(board);
    };
    for (const ArduinoBoard& board : m_station.boards())
        take(m_station.board(board.id).value_or(WatchedBoard{board, {board.port, {}, {}}, {}, {}}));
    for (const UploadJob* job : m_station.jobs().jobs())
        take(job->board());
    if (const UploadJob* single = m_station.singleUpload())
        take(single->board());
    std::ranges::stable_sort(boards, [](const WatchedBoard& left, const WatchedBoard& right) {
        return PortOrder::before(left.board.port, right.board.port);
    });

    QList<Tile> tiles;
    tiles.reserve(boards.size());
    for (const WatchedBoard& board : boards) {
        const QString port = board.board.port;
        const QString slotName = m_station.slotNames().slotName(board.identity.slot);
        Tile tile{port, slotName.isEmpty() ? port : slotName, {}};
        if (const UploadJob* job = uploadOn(port)) {
            tile.face = BoardTileFaces::of(uploadOf(*job, m_station.waitingText(*job)));
        } else {
            tile.face = BoardTileFaces::withoutUpload(withoutUpload(board.identity));
        }
        tiles.append(tile);
    }
    return tiles;
}

void BoardTileModel::refreshSoon()
{
    // Three signals before control returns to the event loop give one refresh.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &BoardTileModel::refresh, Qt::QueuedConnection);
}

void BoardTileModel::refresh()
{
    // Cleared before the tiles are built, so a signal raised from here on queues another refresh
    // instead of being lost.
    m_refreshPending = false;
    QList<Tile> now = tilesNow();
    const auto portsOf = [](const QList<Tile>& tiles) {
        QStringList ports;
        for (const Tile& tile : tiles)
            ports.append(tile.port);
        return ports;
    };
    // Equal port lists also mean equal lengths, which keeps now.at(row) below in range. A move
    // from "Flashing 40 %" to "Flashing 41 %" updates one row and leaves a view's selection and
    // scroll position alone; a port that comes or goes resets the model.
    if (portsOf(now) != portsOf(m_tiles)) {
        beginResetModel();
        m_tiles = std::move(now);
        endResetModel();
        return;
    }
    for (int row = 0; row < m_tiles.size(); ++row) {
        if (m_tiles.at(row) == now.at(row))
            continue;
        // Stored before the signal, since views read the new tile through data() in answer to it.
        m_tiles[row] = now.at(row);
        Q_EMIT dataChanged(index(row), index(row));
    }
}
