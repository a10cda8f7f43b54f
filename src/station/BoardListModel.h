#pragma once

#include "core/ArduinoBoard.h"

#include <QAbstractListModel>
#include <QList>

class Station;

// The boards present, as the board list shows them: one checkable row per board in port order, ticked as
// the station's choice has it. Ticking a row asks the station's choice, which decides; the rows follow
// what the station then says, so nothing here keeps a choice of its own.
class BoardListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // The board's id (QUuid), for requests about the board of a row.
    static constexpr int BoardIdRole = Qt::UserRole;

    explicit BoardListModel(Station& station, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // "/dev/ttyACM0 - Left 1 · Arduino Mega 2560": the port, then where the board sits when that is known,
    // then its name.
    QString rowText(int row) const;

private:
    struct Row
    {
        ArduinoBoard board;
        QString text;
        bool operator==(const Row&) const = default;
    };

    QList<Row> currentRows() const;
    void follow();

    Station& m_station;
    QList<Row> m_rows;
    QList<QUuid> m_ticked;
};
