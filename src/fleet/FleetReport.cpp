/*
 * Asks the fleet store for its uploads grouped by station, image and day, and turns each group
 * into a row that can be shown as text, JSON or part of an aligned table. query() opens a
 * connection that lives only for the call, checks that the uploads table is there, then lets the
 * server do the counting and copies the groups into rows. The yield is not fetched but worked out
 * from a row's counts when asked for. Errors come back as a translated sentence in place of the
 * rows.
 */
#include "fleet/FleetReport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("FleetReport", text);
}

// A connection of the query's own, on the thread that runs it, closed however the query ends.
class ReportConnection
{
public:
    // The random name keeps reports that run at the same time apart: adding a connection under a
    // name already in use would replace the earlier one.
    explicit ReportConnection(const FleetConnection& connection)
        : m_name(QStringLiteral("fleet-report-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        connection.applyTo(database);
    }
    // Qt wants no handle or query of the connection alive when it is removed, so the close goes
    // through a temporary that is gone before the next statement.
    ~ReportConnection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    ReportConnection(const ReportConnection&) = delete;
    ReportConnection& operator=(const ReportConnection&) = delete;

    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// Put into the report's SQL twice, for the failure count and for the serial numbers, so that both
// speak of the same lines.
constexpr auto failedOutcomes = "outcome IN ('failed', 'timed out')";

} // namespace

// 10 uploads with 6 passes and 3 failures give 6 / 9, about 0.667; the tenth does not count. 0
// passes and 2 failures give 0.0, which is not the same as no yield.
std::optional<double> FleetReportRow::yield() const
{
    if (passes + failures == 0)
        return std::nullopt;
    return double(passes) / double(passes + failures);
}

// The order is relied on by number: texts() fills the same places, and textTable() and
// FleetReportModel::data() align columns 3 to 6 to the right.
QStringList FleetReportRow::columnNames()
{
    return {tr("Station"), tr("Image"),    tr("Day"),   tr("Uploads"),
            tr("Passes"),  tr("Failures"), tr("Yield"), tr("Failed serial numbers")};
}

// 2 passes and 1 failure read "66.7%" where the locale has a decimal point; a row without a yield
// shows "-".
QStringList FleetReportRow::texts(const QLocale& locale) const
{
    const std::optional<double> share = yield();
    return {station,
            image,
            day.toString(Qt::ISODate),
            locale.toString(uploads),
            locale.toString(passes),
            locale.toString(failures),
            share ? locale.toString(*share * 100, 'f', 1) + u'%' : QStringLiteral("-"),
            failedSerials.join(QStringLiteral(", "))};
}

// The yield stays a fraction here, not a percentage, and is null when there is none, so a reader
// can tell that from a yield of 0.
QJsonObject FleetReportRow::toJson() const
{
    const std::optional<double> share = yield();
    return {{QStringLiteral("station"), station},
            {QStringLiteral("image"), image},
            {QStringLiteral("day"), day.toString(Qt::ISODate)},
            {QStringLiteral("uploads"), uploads},
            {QStringLiteral("passes"), passes},
            {QStringLiteral("failures"), failures},
            {QStringLiteral("yield"), share ? QJsonValue(*share) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("failedSerials"), QJsonArray::fromStringList(failedSerials)}};
}

namespace FleetReport {

std::variant<QList<FleetReportRow>, QString> query(const FleetConnection& connection,
                                                   const std::optional<QDate>& since)
{
    // Must stay the first local: the handle and the query below are then destroyed before it
    // removes the connection.
    const ReportConnection report(connection);
    QSqlDatabase database = report.database();
    if (!database.open())
        return tr("Could not reach the fleet store %1: %2")
            .arg(connection.describe(), database.lastError().text().simplified());
    QSqlQuery query(database);
    // A store no station has sent to yet has no tables: it holds no uploads, which is no error.
    if (!query.exec(QStringLiteral("SELECT to_regclass('uploads') IS NOT NULL")) || !query.next())
        return tr("The fleet store %1 could not give its report: %2")
            .arg(connection.describe(), query.lastError().text().simplified());
    if (!query.value(0).toBool())
        return QList<FleetReportRow>();
    // The day as the station's record wrote it (its local date), so a night shift stays one day per station.
    const bool prepared = query.prepare(
        QStringLiteral("SELECT station, coalesce(image, ''), left(line->>'time', 10) AS day, count(*), "
                       "count(*) FILTER (WHERE outcome = 'done'), count(*) FILTER (WHERE %1), "
                       "coalesce(string_agg(DISTINCT coalesce(flashed_serial, serial_number), '\n' "
                       "ORDER BY coalesce(flashed_serial, serial_number)) FILTER (WHERE %1), '') "
                       "FROM uploads WHERE ?::text IS NULL OR left(line->>'time', 10) >= ?::text "
                       "GROUP BY 1, 2, 3 ORDER BY 1, 2, 3")
            .arg(QLatin1StringView(failedOutcomes)));
    // A null string switches the date condition off. Otherwise the days are compared as text,
    // which works because ISO dates sort by date: "2024-03-09" comes before "2024-03-10". The
    // value is bound twice, once for each placeholder.
    const QVariant from =
        since ? QVariant(since->toString(Qt::ISODate)) : QVariant(QMetaType::fromType<QString>());
    query.addBindValue(from);
    query.addBindValue(from);
    if (!prepared || !query.exec())
        return tr("The fleet store %1 could not give its report: %2")
            .arg(connection.describe(), query.lastError().text().simplified());
    QList<FleetReportRow> rows;
    while (query.next()) {
        FleetReportRow row;
        row.station = query.value(0).toString();
        row.image = query.value(1).toString();
        row.day = QDate::fromString(query.value(2).toString(), Qt::ISODate);
        row.uploads = query.value(3).toLongLong();
        row.passes = query.value(4).toLongLong();
        row.failures = query.value(5).toLongLong();
        // Without SkipEmptyParts a group with no failures would get a list holding one empty
        // serial number.
        row.failedSerials = query.value(6).toString().split(u'\n', Qt::SkipEmptyParts);
        rows.append(row);
    }
    return rows;
}

QString textTable(const QList<FleetReportRow>& rows, const QLocale& locale)
{
    QList<QStringList> lines{FleetReportRow::columnNames()};
    for (const FleetReportRow& row : rows)
        lines.append(row.texts(locale));
    // Widths start from the heading line, which is the first of the lines, so no row may have more
    // cells than there are column names.
    QList<qsizetype> widths(lines.first().size(), 0);
    for (const QStringList& line : lines) {
        for (qsizetype i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], line.at(i).size());
    }
    QString text;
    for (const QStringList& line : lines) {
        QStringList cells;
        for (qsizetype i = 0; i < line.size(); ++i) {
            // Counts to the right, names to the left; the last column is not padded.
            const bool number = i >= 3 && i <= 6;
            cells.append(i + 1 == line.size() ? line.at(i)
                         : number             ? line.at(i).rightJustified(widths[i])
                                              : line.at(i).leftJustified(widths[i]));
        }
        text += cells.join(QStringLiteral("  ")).trimmed() + u'\n';
    }
    return text;
}

} // namespace FleetReport
