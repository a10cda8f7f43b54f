#pragma once

#include <QJsonArray>
#include <QString>
#include <optional>
#include <variant>

// The station's upload record read as the outbox of the fleet store: the lines after how far the store
// has taken them, and that point kept in a small durable file beside the record (written whole, flushed,
// then renamed over the old one, so a crash leaves the old point or the new one, never half of either).
// The point only ever moves on after the store has committed the lines before it; lines sent again after
// a crash are left out by the store (their ids are there), so nothing is lost and nothing doubled.
//
// A line written before lines had ids gets one derived from its place and its bytes (a name-based UUID,
// version 5, in a namespace of this program's own), and its place among the record's lines as its
// sequence number: the same line always gets the same id, so it is sent once however often it is read.
// Reads take the record's lock shared, so a line being written or cut back is never read half.
class FleetOutbox
{
public:
    struct Progress
    {
        qint64 offset = 0; // bytes of the record behind the point
        qint64 lines = 0;  // lines that hold something among them (read or not)
        qint64 sent = 0;   // of which the store took (the others could not be read)

        bool operator==(const Progress&) const = default;
    };

    struct Batch
    {
        // {"id", "station", "sequence", "line", "row"} per line, as FleetSchema::insertStatement() takes
        // them.
        QJsonArray rows;
        Progress after;
        // Lines left out because they are not upload records (a line cut short by a crash, say).
        qint64 unreadable = 0;
    };

    // `store` names the store the progress is about: progress kept for another store starts again.
    FleetOutbox(const QString& recordPath, const QString& station, const QString& store);

    QString progressPath() const;
    // How far the store has taken the record; from the start when nothing was kept (or for another store).
    std::variant<Progress, QString> readProgress() const;
    [[nodiscard]] std::optional<QString> writeProgress(const Progress& progress) const;

    // Up to `maxLines` whole lines after `from`; the record's size in `recordSize`.
    std::variant<Batch, QString> read(const Progress& from, int maxLines) const;
    // The lines that hold something after `from`: those waiting to be sent.
    std::variant<qint64, QString> waiting(const Progress& from) const;

    // The id of a line without one at `position` (from 1) in the record.
    static QString derivedId(qint64 position, QByteArrayView line);

private:
    QString m_recordPath;
    QString m_station;
    QString m_store;
};
