/*
 * Reads a record of uploads, one JSON object per line, makes batches of rows from it for a
 * database, and keeps in a small file beside the record how far that has come. readProgress()
 * gives the starting point, read() returns rows together with the point reached after them, and
 * writeProgress() stores such a point. It has to be stored after the rows are, since the next read
 * starts there and would pass over rows that had not arrived. The object itself holds no reading
 * position; it travels in Progress.
 */
#include "fleet/FleetOutbox.h"

#include "fleet/FleetColumns.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThread>
#include <QUuid>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("FleetOutbox", text);
}

// This program's own namespace for the ids of lines written before lines had ids.
const QUuid oldLineNamespace(QStringLiteral("{3c1f7a52-5e8b-4d2a-9b61-0c7e4f9d2a18}"));

constexpr std::chrono::seconds lockPatience{10};

// Owns the descriptor. Closing it in the destructor also drops the lock, so the object has to live
// as long as the reading does. Copying is deleted because two owners would close the same
// descriptor twice.
class ReadRecord
{
public:
    explicit ReadRecord(const QString& path)
        : m_descriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {}
    ~ReadRecord()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    ReadRecord(const ReadRecord&) = delete;
    ReadRecord& operator=(const ReadRecord&) = delete;

    int get() const { return m_descriptor; }

    // Shared with other readers; a writer holds it only while it appends a line.
    bool lockShared() const
    {
        const auto giveUp = std::chrono::steady_clock::now() + lockPatience;
        // A blocking flock could not give up after lockPatience, so the lock is tried every 2 ms
        // instead. A busy lock or a signal is tried again; another error ends the wait at once.
        while (::flock(m_descriptor, LOCK_SH | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > giveUp)
                return false;
            QThread::msleep(2);
        }
        return true;
    }

private:
    int m_descriptor;
};

// Whole lines from `offset`, at most `maxLines` of them holding something (all when negative).
struct WholeLines
{
    QList<QByteArray> lines; // with their empty lines, without line feeds
    qint64 bytes = 0;
};

// A tail without its line feed is left for a later call, as its writer may not be done with it,
// and a missing record reads as an empty one. With offset 0 and maxLines 2, the text "a\n\nb\nc\n"
// gives "a", "" and "b": the empty line does not count towards the limit, and "c" waits.
std::variant<WholeLines, QString> readWholeLines(const QString& path, qint64 offset, qint64 maxLines)
{
    WholeLines read;
    if (!QFileInfo::exists(path))
        return read;
    const ReadRecord file(path);
    if (file.get() < 0)
        return tr("Could not open the upload record %1: %2")
            .arg(QDir::toNativeSeparators(path), qt_error_string(errno));
    if (!file.lockShared())
        return tr("Could not read the upload record %1: another program keeps it locked")
            .arg(QDir::toNativeSeparators(path));
    QByteArray pending;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    qint64 holding = 0;
    qint64 at = offset;
    while (maxLines < 0 || holding < maxLines) {
        const ssize_t got = ::pread(file.get(), chunk.data(), size_t(chunk.size()), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return tr("Could not read the upload record %1: %2")
                .arg(QDir::toNativeSeparators(path), qt_error_string(errno));
        if (got == 0)
            break;
        at += got;
        pending.append(chunk.constData(), got);
        qsizetype start = 0;
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n', start)) {
            QByteArray line = pending.sliced(start, end - start);
            start = end + 1;
            read.bytes += line.size() + 1;
            if (!line.trimmed().isEmpty())
                ++holding;
            read.lines.append(std::move(line));
            if (maxLines >= 0 && holding >= maxLines)
                break;
        }
        // What follows the last line feed stays in pending, so a line split across two chunks of
        // 65536 bytes is joined when the next one arrives.
        pending.remove(0, start);
    }
    return read;
}

} // namespace

FleetOutbox::FleetOutbox(const QString& recordPath, const QString& station, const QString& store)
    : m_recordPath(recordPath)
    , m_station(station)
    , m_store(store)
{}

QString FleetOutbox::progressPath() const
{
    return m_recordPath + QStringLiteral(".fleet-sent");
}

// The same position and text give the same version 5 UUID, so a line read again keeps its id, and
// the position tells two identical lines apart. A change to the namespace, the separator or the
// way positions are counted would give lines already sent new ids.
QString FleetOutbox::derivedId(qint64 position, QByteArrayView line)
{
    return QUuid::createUuidV5(oldLineNamespace, QByteArray::number(position) + '\n' + line.toByteArray())
        .toString(QUuid::WithoutBraces);
}

std::variant<FleetOutbox::Progress, QString> FleetOutbox::readProgress() const
{
    QFile file(progressPath());
    if (!file.exists())
        return Progress();
    if (!file.open(QIODevice::ReadOnly))
        return tr("Could not read %1: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    // Kept for another store (or station name), or not readable: that store's point says nothing of this
    // one; sending again from the start costs time, never a row twice.
    if (object.value(u"store").toString() != m_store || object.value(u"station").toString() != m_station)
        return Progress();
    // Offset and lines belong together: lines is the count from which read() numbers the next line
    // for derivedId(), so a return to the start has to reset both.
    Progress progress{object.value(u"offset").toInteger(), object.value(u"lines").toInteger(),
                      object.value(u"sent").toInteger()};
    // A record replaced by a shorter one (restored, copied over): from its start again.
    if (progress.offset < 0 || progress.offset > QFileInfo(m_recordPath).size())
        return Progress();
    return progress;
}

std::optional<QString> FleetOutbox::writeProgress(const Progress& progress) const
{
    const QJsonObject object{{QStringLiteral("store"), m_store},
                             {QStringLiteral("station"), m_station},
                             {QStringLiteral("offset"), progress.offset},
                             {QStringLiteral("lines"), progress.lines},
                             {QStringLiteral("sent"), progress.sent}};
    // QSaveFile writes a temporary file, flushes it to disk and renames it over the old one.
    QSaveFile file(progressPath());
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(object).toJson(QJsonDocument::Compact)) < 0 || !file.commit())
        return tr("Could not keep how far the fleet store has the record in %1: %2")
            .arg(QDir::toNativeSeparators(progressPath()), file.errorString());
    // The rename is durable once the folder is flushed too.
    const int folder = ::open(QFile::encodeName(QFileInfo(progressPath()).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place by now, so a folder that cannot be opened is not reported
    // as a failure.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return std::nullopt;
}

std::variant<FleetOutbox::Batch, QString> FleetOutbox::read(const Progress& from, int maxLines) const
{
    const auto whole = readWholeLines(m_recordPath, from.offset, maxLines);
    if (const QString* error = std::get_if<QString>(&whole))
        return *error;
    Batch batch;
    batch.after = from;
    for (const QByteArray& line : std::get<WholeLines>(whole).lines) {
        // The 1 is the line feed that readWholeLines() took off. Empty lines move the offset but
        // take no position.
        batch.after.offset += line.size() + 1;
        if (line.trimmed().isEmpty())
            continue;
        // Counted before the checks below, so an unreadable line takes a position too and the
        // numbering of later lines does not depend on what counts as readable.
        const qint64 position = ++batch.after.lines;
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
        QJsonObject row;
        for (const FleetColumn& column : fleetRecordColumns())
            row.insert(QLatin1StringView(column.name), column.valueIn(object));
        // A line that is not an upload record (cut short by a crash, say) has no row to go into.
        if (error.error != QJsonParseError::NoError || row.value(u"time").isNull() ||
            row.value(u"outcome").isNull()) {
            // A time that does not parse is null in the row and ends here, as does valid JSON that
            // is not an object. The offset has already moved past the line, so it is not tried
            // again from there.
            ++batch.unreadable;
            continue;
        }
        const QUuid id(object.value(u"id").toString());
        const QJsonValue sequence = object.value(u"sequence");
        // The whole object goes along as "line", so a field that has no column yet is still handed
        // on.
        batch.rows.append(QJsonObject{
            {QStringLiteral("id"),
             id.isNull() ? derivedId(position, line) : id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("station"), m_station},
            {QStringLiteral("sequence"), sequence.isDouble() ? sequence.toInteger() : position},
            {QStringLiteral("line"), object},
            {QStringLiteral("row"), row},
        });
        ++batch.after.sent;
    }
    return batch;
}

std::variant<qint64, QString> FleetOutbox::waiting(const Progress& from) const
{
    // A limit of -1 reads to the end. Unreadable lines are counted too, so the number can be
    // higher than the rows read() will make.
    const auto whole = readWholeLines(m_recordPath, from.offset, -1);
    if (const QString* error = std::get_if<QString>(&whole))
        return *error;
    qint64 count = 0;
    for (const QByteArray& line : std::get<WholeLines>(whole).lines)
        count += line.trimmed().isEmpty() ? 0 : 1;
    return count;
}
