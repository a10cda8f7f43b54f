#include "station/UploadRecordLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("UploadRecordLog", text);
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A new file's name is only durable once its folder is flushed too.
std::optional<QString> flushFolder(const QString& folder)
{
    // O_DIRECTORY makes the open fail on anything but a folder; O_CLOEXEC keeps the descriptor out
    // of programs started meanwhile.
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return qt_error_string(errno);
    const int result = ::fsync(descriptor);
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    ::close(descriptor);
    return result == 0 ? std::nullopt : std::optional(qt_error_string(error));
}

// Closes the descriptor, and with it the lock, however the append ends.
class Descriptor
{
public:
    explicit Descriptor(int descriptor)
        : m_descriptor(descriptor)
    {}
    ~Descriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

// Another writer holds the lock only while it appends; one that keeps it longer is not waited for.
constexpr std::chrono::seconds lockPatience{10};

bool lock(int descriptor)
{
    const auto giveUp = std::chrono::steady_clock::now() + lockPatience;
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > giveUp)
            return false;
        // Short: another writer holds it for one line, and a long sleep would let the others overtake.
        QThread::msleep(2);
    }
    return true;
}

// The number of the line that starts at `end` (1 for the first), and where the line before it starts.
struct LastLine
{
    qint64 number = 1;
    qint64 start = 0;
};

LastLine lineBefore(int descriptor, qint64 end)
{
    LastLine found;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (qint64 offset = 0; offset < end;) {
        const ssize_t got =
            ::pread(descriptor, chunk.data(), size_t(std::min<qint64>(chunk.size(), end - offset)), offset);
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk.at(i) == '\n') {
                ++found.number;
                found.start = offset + i + 1;
            }
        }
        offset += got;
    }
    return found;
}

bool hasNumberedLine(QByteArrayView lines)
{
    for (const QByteArray& line : lines.toByteArray().split('\n')) {
        if (const std::optional<UploadRecord> record = UploadRecord::fromJsonLine(line); record && record->sequence)
            return true;
    }
    return false;
}

// The end of the record from the last line that carries a sequence number (the whole record when none
// does): read backwards a chunk at a time, so a long record costs one chunk once its lines are numbered.
std::optional<QByteArray> numberingTail(int descriptor, qint64 end)
{
    constexpr qint64 chunk = 1 << 16;
    QByteArray tail;
    for (qint64 start = end; start > 0;) {
        const qint64 from = std::max<qint64>(0, start - chunk);
        QByteArray part(start - from, Qt::Uninitialized);
        if (::pread(descriptor, part.data(), size_t(part.size()), from) != part.size())
            return std::nullopt;
        tail.prepend(part);
        start = from;
        // Whole lines only: the first one may have begun in the chunk before.
        const qsizetype firstBreak = start > 0 ? tail.indexOf('\n') : -1;
        const QByteArrayView whole = QByteArrayView(tail).sliced(firstBreak + 1);
        if (whole.contains("\"sequence\":") && hasNumberedLine(whole))
            return whole.toByteArray();
    }
    return tail;
}

qint64 writeAll(const UploadRecordLog::Write& write, int descriptor, QByteArrayView bytes, int& error)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 wrote = write(descriptor, bytes.sliced(done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // A write that takes nothing without saying why is a full disk by another name.
            error = wrote < 0 ? errno : ENOSPC;
            return done;
        }
        done += wrote;
    }
    return done;
}

} // namespace

UploadRecordLog::UploadRecordLog(const QString& folder, Write write)
    : m_folder(folder)
    , m_write(write ? std::move(write) : Write([](int descriptor, QByteArrayView bytes) -> qint64 {
        return ::write(descriptor, bytes.data(), size_t(bytes.size()));
    }))
{}

QString UploadRecordLog::filePath() const
{
    return QDir(m_folder).filePath(fileName());
}

std::optional<QString> UploadRecordLog::notRegularFile(const QString& path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode))
        return std::nullopt;
    const QString what = S_ISDIR(status.st_mode)    ? tr("a folder")
                         : S_ISFIFO(status.st_mode) ? tr("a pipe")
                         : S_ISSOCK(status.st_mode) ? tr("a socket")
                                                    : tr("a device");
    return tr("%1 is %2, not a regular file").arg(native(path), what);
}

std::optional<QString> UploadRecordLog::append(const UploadRecord& record) const
{
    return appendRecords({record}).error;
}

UploadRecordLog::Appended UploadRecordLog::appendLines(const QList<QByteArray>& lines) const
{
    return appendNumbered(
        lines.size(), [&lines](qsizetype index, qint64) { return lines.at(index); }, false);
}

UploadRecordLog::Appended UploadRecordLog::appendRecords(const QList<UploadRecord>& records) const
{
    return appendNumbered(
        records.size(),
        [&records](qsizetype index, qint64 sequence) {
            UploadRecord numbered = records.at(index);
            numbered.sequence = sequence;
            return numbered.toJsonLine();
        },
        true);
}

qint64 UploadRecordLog::sequenceAfter(QByteArrayView text)
{
    // From the end: the last line is numbered but for the first write after lines without numbers.
    qint64 unnumbered = 0;
    qsizetype end = text.size();
    while (end > 0) {
        const qsizetype start = text.first(end).lastIndexOf('\n') + 1;
        const QByteArrayView line = text.sliced(start, end - start);
        end = start - 1;
        if (line.trimmed().isEmpty())
            continue;
        if (const std::optional<UploadRecord> record = UploadRecord::fromJsonLine(line);
            record && record->sequence)
            return *record->sequence + unnumbered + 1;
        ++unnumbered;
    }
    return unnumbered + 1;
}

UploadRecordLog::Appended UploadRecordLog::appendNumbered(qsizetype count, const LineAt& lineAt,
                                                          bool numbered) const
{
    Appended appended;
    const QString path = filePath();
    if (!QDir().mkpath(m_folder)) {
        appended.error = tr("Could not create the folder of the upload record %1").arg(native(m_folder));
        return appended;
    }
    // Refused before it is opened: opening a pipe waits for a reader, and a device's open may do anything.
    if (const std::optional<QString> refusal = notRegularFile(path)) {
        appended.error = tr("Could not open the upload record %1: %2").arg(native(path), *refusal);
        return appended;
    }

    struct stat before = {};
    const bool existed = ::stat(QFile::encodeName(path).constData(), &before) == 0;
    // Read and write: the last byte tells whether the record ends in a whole line. Non-blocking, in case
    // something other than a regular file was put there since it was looked at.
    const Descriptor file(::open(QFile::encodeName(path).constData(),
                                 O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (file.get() < 0) {
        appended.error =
            tr("Could not open the upload record %1: %2").arg(native(path), qt_error_string(errno));
        return appended;
    }
    struct stat opened = {};
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
        appended.error = tr("Could not open the upload record %1: %2")
                             .arg(native(path), tr("%1 is not a regular file").arg(native(path)));
        return appended;
    }
    if (!lock(file.get())) {
        appended.error =
            tr("Could not write to the upload record %1: another program has kept it locked for %2 s")
                .arg(native(path))
                .arg(lockPatience.count());
        return appended;
    }

    // Under the lock: the size is the record as the other writers left it.
    struct stat locked = {};
    if (::fstat(file.get(), &locked) != 0) {
        appended.error = tr("Could not read the size of the upload record %1: %2")
                             .arg(native(path), qt_error_string(errno));
        return appended;
    }
    qint64 end = locked.st_size;
    QByteArray closing;
    char last = '\n';
    if (end > 0 && ::pread(file.get(), &last, 1, end - 1) == 1 && last != '\n') {
        const LastLine fragment = lineBefore(file.get(), end);
        closing = "\n";
        appended.mended = tr("The upload record %1 ended in part of a line (line %2, %3 bytes: a write cut "
                             "short or a copy); a line feed was put after it so the lines after it read.")
                              .arg(native(path))
                              .arg(fragment.number)
                              .arg(end - fragment.start);
    }

    qint64 sequence = 0;
    if (numbered) {
        const std::optional<QByteArray> tail = numberingTail(file.get(), end);
        if (!tail) {
            appended.error = tr("Could not read the upload record %1: %2").arg(native(path), qt_error_string(errno));
            return appended;
        }
        sequence = sequenceAfter(*tail);
    }
    for (qsizetype index = 0; index < count; ++index) {
        const QByteArray bytes = closing + lineAt(index, sequence++);
        int error = 0;
        const qint64 wrote = writeAll(m_write, file.get(), bytes, error);
        if (wrote == bytes.size()) {
            closing.clear();
            end += wrote;
            ++appended.written;
            continue;
        }
        // Part of a line is worse than none: the next line would be glued to it.
        const bool cutBack = wrote == 0 || ::ftruncate(file.get(), end) == 0;
        const QString written = wrote == 0 ? tr("nothing was written (%1)").arg(qt_error_string(error))
                                           : tr("only %1 of %2 bytes were written (%3)")
                                                 .arg(wrote)
                                                 .arg(bytes.size())
                                                 .arg(qt_error_string(error));
        appended.error = cutBack
                             ? tr("Could not write to the upload record %1: %2; it is left as it was.")
                                   .arg(native(path), written)
                             : tr("Could not write to the upload record %1: %2, and the part written could "
                                  "not be taken back (%3).")
                                   .arg(native(path), written, qt_error_string(errno));
        // The line feed that mended the record went with it.
        if (!closing.isEmpty() && cutBack)
            appended.mended.reset();
        break;
    }
    if (appended.written == 0 && appended.error)
        return appended;
    if (::fsync(file.get()) != 0) {
        appended.error =
            tr("Could not flush the upload record %1 to disk: %2").arg(native(path), qt_error_string(errno));
        return appended;
    }
    if (!existed) {
        if (const std::optional<QString> error = flushFolder(m_folder))
            appended.error = tr("Could not flush the folder of the upload record %1 to disk: %2")
                                 .arg(native(m_folder), *error);
    }
    return appended;
}
