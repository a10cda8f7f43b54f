#pragma once

#include "station/BoardTileFace.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

class Station;
struct BoardIdentity;
class UploadJob;

// The tiles of the operator view: one per board present or upload shown (a board pulled out keeps its
// tile while its row says how it went), in port order. Each tile names the board's slot, else its port,
// and says where the board stands (BoardTileFace), from the station's boards, rows, waiting boards and
// station mode.
class BoardTileModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role
    {
        // The slot's name, else the port.
        TitleRole = Qt::UserRole,
        PortRole,
        // The large word, and the percent or reason beside it.
        WordRole,
        DetailRole,
        // A BoardTileFace::Look.
        LookRole,
    };

    struct Tile
    {
        QString port;
        QString title;
        BoardTileFace face;

        bool operator==(const Tile&) const = default;
    };

    explicit BoardTileModel(const Station& station, QObject* parent = nullptr);

    const QList<Tile>& tiles() const { return m_tiles; }

    int rowCount(const QModelIndex& parent = {}) const override;
    // DisplayRole: the face's whole text ("FAIL: the board did not answer").
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // What the tile of `job`'s board says (`waitingText`: the station's, for that job).
    static TileUpload uploadOf(const UploadJob& job, const QString& waitingText);

private:
    // Soon, once for all that changed together: the station tells of a board before it has decided
    // what to do with it.
    void refreshSoon();
    void refresh();
    void followSingleUpload();
    QList<Tile> tilesNow() const;
    BoardWithoutUpload withoutUpload(const BoardIdentity& board) const;
    // The upload that speaks for the board on `port`: its newest row, or the single upload while that
    // runs or no row has it; null when none.
    const UploadJob* uploadOn(const QString& port) const;

    const Station& m_station;
    QList<Tile> m_tiles;
    QMetaObject::Connection m_singleUpload;
    bool m_refreshPending = false;
};

Q_DECLARE_METATYPE(BoardTileFace::Look)
