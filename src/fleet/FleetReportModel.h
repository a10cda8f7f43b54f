#pragma once

#include "fleet/FleetReport.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QDate>
#include <optional>

// The fleet report as a table: the columns of FleetReportRow, one row per station, image and day. It is
// read on the thread pool (the query waits on the network); the rows change when the answer comes.
class FleetReportModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit FleetReportModel(QObject* parent = nullptr);

    // Reads the report again from `connection`; loaded() or failed() follows.
    void load(const QString& connection, const std::optional<QDate>& since = std::nullopt);
    bool isLoading() const { return m_loading; }
    const QList<FleetReportRow>& reportRows() const { return m_rows; }
    // The table as CSV (the same quoting as the upload record's export), its heading row first.
    QByteArray csv() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void loaded(int rows);
    void failed(const QString& message);

private:
    QList<FleetReportRow> m_rows;
    bool m_loading = false;
    int m_generation = 0;
};
