/*
 * Holds the last fleet report fetched and serves it to views and to the CSV export. load() sends
 * the parsing and the query to the background and takes the answer in a second function, which
 * replaces the rows within a model reset and emits the outcome. A generation number ties each
 * answer to its request. The cells come from FleetReportRow::texts(), so table and CSV differ only
 * in locale.
 */
#include "fleet/FleetReportModel.h"

#include "core/InBackground.h"
#include "station/UploadRecordCsv.h"

#include <QLocale>

FleetReportModel::FleetReportModel(QObject* parent)
    : QAbstractTableModel(parent)
{}

// After two calls in a row the first answer carries generation 1 while m_generation is 2, so it is
// dropped and the model stays loading until the second arrives. A failure leaves the earlier rows
// in place.
void FleetReportModel::load(const QString& connection, const std::optional<QDate>& since)
{
    m_loading = true;
    // Only the last request's answer is shown.
    const int generation = ++m_generation;
    inBackground(
        this,
        [connection, since]() -> std::variant<QList<FleetReportRow>, QString> {
            const auto parsed = FleetConnection::parse(connection);
            if (const QString* refusal = std::get_if<QString>(&parsed))
                return *refusal;
            return FleetReport::query(std::get<FleetConnection>(parsed), since);
        },
        [this, generation](const std::variant<QList<FleetReportRow>, QString>& answer) {
            if (generation != m_generation)
                return;
            m_loading = false;
            if (const QString* error = std::get_if<QString>(&answer)) {
                Q_EMIT failed(*error);
                return;
            }
            beginResetModel();
            m_rows = std::get<QList<FleetReportRow>>(answer);
            endResetModel();
            Q_EMIT loaded(int(m_rows.size()));
        });
}

QByteArray FleetReportModel::csv() const
{
    QByteArray text = UploadRecordCsv::row(FleetReportRow::columnNames());
    // Figures as a spreadsheet reads them: no group separators.
    const QLocale plain = QLocale::c();
    for (const FleetReportRow& row : m_rows)
        text += UploadRecordCsv::row(row.texts(plain));
    return text;
}

int FleetReportModel::rowCount(const QModelIndex& parent) const
{
    // A table has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FleetReportModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FleetReportRow::columnNames().size());
}

QVariant FleetReportModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_rows.at(index.row()).texts(QLocale()).value(index.column());
    // The counts and the yield, by their place in columnNames().
    if (role == Qt::TextAlignmentRole && index.column() >= 3 && index.column() <= 6)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant FleetReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return FleetReportRow::columnNames().value(section);
    return {};
}
