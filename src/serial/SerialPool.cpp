#include "serial/SerialPool.h"

#include "core/FileLock.h"
#include "firmware/StagedImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SerialPool", text);
}

// A state file far beyond a few void numbers is not one of ours.
constexpr qint64 stateSizeLimit = 4 * 1024 * 1024;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool ownerAlive(const QByteArray& owner)
{
    const qint64 pid = owner.split(' ').value(0).toLongLong();
    return pid > 0 && StagedImage::processIdentity(pid) == owner;
}

// Writes `bytes` to `path` so that a crash leaves either the old file or the new one, both whole.
std::optional<QString> writeDurably(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".new";
    const int file =
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (file < 0)
        return tr("Cannot write %1: %2").arg(path, systemError());
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(file, bytes.constData() + written, size_t(bytes.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0) {
            const QString error = systemError();
            ::close(file);
            ::unlink(temporary.constData());
            return tr("Cannot write %1: %2").arg(path, error);
        }
        written += step;
    }
    if (::fsync(file) != 0) {
        const QString error = systemError();
        ::close(file);
        ::unlink(temporary.constData());
        return tr("Cannot write %1: %2").arg(path, error);
    }
    ::close(file);
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const QString error = systemError();
        ::unlink(temporary.constData());
        return tr("Cannot write %1: %2").arg(path, error);
    }
    // The rename itself is on disk only once the folder is.
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return std::nullopt;
}

} // namespace

struct SerialPool::State
{
    // How many numbers of the sequence have been handed out at least once.
    qint64 next = 0;
    QList<quint64> released;
    struct Reservation
    {
        quint64 number = 0;
        QByteArray owner;
    };
    QList<Reservation> reserved;
    qint64 used = 0;
    QList<quint64> voided;

    static std::variant<State, QString> read(const QString& path)
    {
        State state;
        QFile file(path);
        if (!file.exists())
            return state;
        if (!file.open(QIODevice::ReadOnly))
            return tr("Cannot read %1: %2").arg(path, file.errorString());
        if (file.size() > stateSizeLimit)
            return tr("%1 is too large to be a serial number pool.").arg(path);
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
        if (!document.isObject())
            return tr("%1 is not a serial number pool: %2").arg(path, parseError.errorString());
        const QJsonObject object = document.object();
        state.next = qint64(object.value(u"next").toDouble());
        state.used = qint64(object.value(u"used").toDouble());
        for (const QJsonValue value : object.value(u"released").toArray())
            state.released.append(quint64(value.toDouble()));
        for (const QJsonValue value : object.value(u"void").toArray())
            state.voided.append(quint64(value.toDouble()));
        for (const QJsonValue value : object.value(u"reserved").toArray()) {
            const QJsonObject reservation = value.toObject();
            state.reserved.append({quint64(reservation.value(u"number").toDouble()),
                                   reservation.value(u"owner").toString().toLatin1()});
        }
        return state;
    }

    QByteArray toJson(const SerialNumberScheme& scheme) const
    {
        QJsonArray releasedArray;
        for (const quint64 number : released)
            releasedArray.append(double(number));
        QJsonArray voidArray;
        for (const quint64 number : voided)
            voidArray.append(double(number));
        QJsonArray reservedArray;
        for (const Reservation& reservation : reserved)
            reservedArray.append(QJsonObject{{u"number"_qs, double(reservation.number)},
                                             {u"owner"_qs, QString::fromLatin1(reservation.owner)}});
        const QJsonObject object{{u"scheme"_qs, scheme.toJobSection()},
                                 {u"next"_qs, double(next)},
                                 {u"released"_qs, releasedArray},
                                 {u"reserved"_qs, reservedArray},
                                 {u"used"_qs, double(used)},
                                 {u"void"_qs, voidArray}};
        return QJsonDocument(object).toJson(QJsonDocument::Indented);
    }

    // Reservations of programs that have ended: their boards may hold the number.
    bool voidAbandoned()
    {
        const qsizetype before = reserved.size();
        for (qsizetype i = reserved.size() - 1; i >= 0; --i) {
            if (!ownerAlive(reserved.at(i).owner)) {
                voided.append(reserved.at(i).number);
                reserved.removeAt(i);
            }
        }
        return reserved.size() != before;
    }
};

namespace {

// The pool's numbers in the order they are handed out: a range, or a file's lines.
struct Sequence
{
    quint64 first = 0;
    qint64 size = 0;
    QList<quint64> listed;
    bool fromFile = false;

    quint64 at(qint64 index) const { return fromFile ? listed.at(index) : first + quint64(index); }

    static std::variant<Sequence, QString> of(const SerialNumberScheme& scheme, const QString& filePath)
    {
        Sequence sequence;
        if (scheme.numberFile.isEmpty()) {
            sequence.first = scheme.first;
            sequence.size = qint64(scheme.last - scheme.first) + 1;
            return sequence;
        }
        sequence.fromFile = true;
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            return tr("Cannot read the serial number file %1: %2").arg(filePath, file.errorString());
        if (file.size() > stateSizeLimit)
            return tr("The serial number file %1 is too large.").arg(filePath);
        QSet<quint64> seen;
        int lineNumber = 0;
        for (const QByteArray& line : file.readAll().split('\n')) {
            ++lineNumber;
            const QByteArray text = line.trimmed();
            if (text.isEmpty())
                continue;
            bool ok = false;
            const quint64 number = text.toULongLong(&ok);
            if (!ok || !scheme.fits(number))
                return tr("The serial number file %1, line %2: \"%3\" is not a number this scheme can write.")
                    .arg(filePath)
                    .arg(lineNumber)
                    .arg(QString::fromUtf8(text.left(40)));
            if (seen.contains(number))
                return tr("The serial number file %1, line %2: %3 is listed twice.")
                    .arg(filePath)
                    .arg(lineNumber)
                    .arg(number);
            seen.insert(number);
            sequence.listed.append(number);
        }
        sequence.size = sequence.listed.size();
        return sequence;
    }
};

// Whether two pools hold a number in common.
bool overlap(const Sequence& one, const Sequence& other)
{
    if (one.size == 0 || other.size == 0)
        return false;
    if (!one.fromFile && !other.fromFile)
        return std::max(one.first, other.first) <= std::min(one.at(one.size - 1), other.at(other.size - 1));
    const Sequence& listed = one.fromFile ? one : other;
    const Sequence& rest = one.fromFile ? other : one;
    if (!rest.fromFile)
        return std::ranges::any_of(listed.listed, [&rest](quint64 number) {
            return number >= rest.first && number <= rest.at(rest.size - 1);
        });
    const QSet<quint64> numbers(rest.listed.cbegin(), rest.listed.cend());
    return std::ranges::any_of(listed.listed,
                               [&numbers](quint64 number) { return numbers.contains(number); });
}

// What a board's number reads as besides its digits: schemes that differ only in where the number goes,
// its width or its format still name a board alike when their numbers meet.
QString familyOf(const SerialNumberScheme& scheme)
{
    return scheme.format == SerialNumberScheme::Format::Ascii ? scheme.prefix : QString();
}

// Another scheme's pool in `folder` that has handed out numbers `sequence` holds too: its pool text and
// its state file's name. A pool that has handed out nothing stands aside (a mistyped range never blocks
// the right one), and so does one whose files cannot be read, which hands out nothing either.
std::optional<std::pair<QString, QString>> overlappingPool(const SerialNumberScheme& scheme,
                                                           const Sequence& sequence, const QString& folder)
{
    const QDir dir(folder);
    const QString own = scheme.poolFileName();
    for (const QString& name : dir.entryList({u"serials-*.json"_qs}, QDir::Files)) {
        if (name == own)
            continue;
        QFile file(dir.filePath(name));
        if (file.size() > stateSizeLimit || !file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
        if (state.value(u"next").toDouble() <= 0)
            continue;
        const auto other = SerialNumberScheme::fromJobSection(state.value(u"scheme").toObject());
        const SerialNumberScheme* otherScheme = std::get_if<SerialNumberScheme>(&other);
        if (!otherScheme || familyOf(*otherScheme) != familyOf(scheme))
            continue;
        const QString numberFile =
            otherScheme->numberFile.isEmpty() ? QString() : dir.filePath(otherScheme->numberFile);
        const auto otherSequence = Sequence::of(*otherScheme, numberFile);
        const Sequence* numbers = std::get_if<Sequence>(&otherSequence);
        if (numbers && overlap(sequence, *numbers))
            return std::pair{otherScheme->poolText(), name};
    }
    return std::nullopt;
}

} // namespace

SerialPool::SerialPool(SerialNumberScheme scheme, QString recordFolder)
    : m_scheme(std::move(scheme))
    , m_recordFolder(std::move(recordFolder))
    , m_owner(StagedImage::processIdentity(QCoreApplication::applicationPid()))
{}

QString SerialPool::stateFilePath() const
{
    return QDir(m_recordFolder).filePath(m_scheme.poolFileName());
}

QString SerialPool::numberFilePath() const
{
    return m_scheme.numberFile.isEmpty() ? QString() : QDir(m_recordFolder).filePath(m_scheme.numberFile);
}

template <typename Change> std::optional<QString> SerialPool::underLock(Change change, Others others)
{
    if (!QDir().mkpath(m_recordFolder))
        return tr("Cannot make the folder %1.").arg(m_recordFolder);
    const QString path = stateFilePath();
    // One lock for every pool of the folder: a pool looks at the others before it hands a number out.
    const QString lockPath = QDir(m_recordFolder).filePath(u"serials.lock"_qs);
    QElapsedTimer waited;
    waited.start();
    FileLock lock = FileLock::take(lockPath);
    while (lock.state() == FileLock::State::Busy && waited.elapsed() < m_lockWait.count()) {
        QThread::msleep(5);
        lock = FileLock::take(lockPath);
    }
    if (lock.state() == FileLock::State::Busy)
        return tr("The serial number pool %1 stayed locked by another station.").arg(path);
    if (lock.state() != FileLock::State::Held)
        return tr("Cannot lock the serial number pool %1: %2").arg(path, lock.problem());
    std::variant<State, QString> read = State::read(path);
    if (const QString* error = std::get_if<QString>(&read))
        return *error;
    State& state = std::get<State>(read);
    const bool abandoned = state.voidAbandoned();
    const std::variant<Sequence, QString> sequence = Sequence::of(m_scheme, numberFilePath());
    if (const QString* error = std::get_if<QString>(&sequence))
        return *error;
    if (others == Others::Checked) {
        if (const auto other = overlappingPool(m_scheme, std::get<Sequence>(sequence), m_recordFolder))
            return tr("The serial numbers %1 overlap those of another pool in %2 that has handed numbers out "
                      "(%3, kept in %4): one number could go to two boards. Choose numbers that do not "
                      "overlap.")
                .arg(m_scheme.poolText(), QDir::toNativeSeparators(m_recordFolder), other->first,
                     other->second);
    }
    const bool changed = change(state, std::get<Sequence>(sequence));
    if (changed || abandoned)
        return writeDurably(path, state.toJson(m_scheme));
    return std::nullopt;
}

SerialPool::Reserved SerialPool::reserve()
{
    Reserved reserved;
    const std::optional<QString> error = underLock(
        [&](State& state, const Sequence& sequence) {
            std::optional<quint64> number;
            if (!state.released.isEmpty()) {
                const auto lowest = std::ranges::min_element(state.released);
                number = *lowest;
                state.released.erase(lowest);
            } else if (state.next < sequence.size) {
                number = sequence.at(state.next);
                ++state.next;
            }
            if (!number) {
                reserved.poolEmpty = true;
                reserved.error = m_scheme.emptyPoolSentence();
                return false;
            }
            state.reserved.append({*number, m_owner});
            reserved.number = number;
            return true;
        },
        Others::Checked);
    if (error) {
        reserved.number.reset();
        reserved.poolEmpty = false;
        reserved.error = *error;
    }
    return reserved;
}

std::optional<QString> SerialPool::settle(quint64 number, Settle how)
{
    return underLock([&](State& state, const Sequence&) {
        const auto found =
            std::ranges::find_if(state.reserved, [number](const State::Reservation& reservation) {
                return reservation.number == number;
            });
        // Settled already, or voided as abandoned: nothing may bring it back.
        if (found == state.reserved.end())
            return false;
        state.reserved.erase(found);
        switch (how) {
        case Settle::Use:
            ++state.used;
            break;
        case Settle::Release:
            state.released.append(number);
            break;
        case Settle::Void:
            state.voided.append(number);
            break;
        }
        return true;
    });
}

std::optional<QString> SerialPool::use(quint64 number)
{
    return settle(number, Settle::Use);
}

std::optional<QString> SerialPool::release(quint64 number)
{
    return settle(number, Settle::Release);
}

std::optional<QString> SerialPool::voidNumber(quint64 number)
{
    return settle(number, Settle::Void);
}

SerialPool::Counts SerialPool::counts()
{
    Counts counts;
    const std::optional<QString> error = underLock(
        [&](State& state, const Sequence& sequence) {
            counts.left = std::max<qint64>(0, sequence.size - state.next) + state.released.size();
            counts.reserved = state.reserved.size();
            counts.used = state.used;
            counts.voided = state.voided.size();
            return false;
        },
        Others::Checked);
    if (error)
        counts = Counts{0, 0, 0, 0, *error};
    return counts;
}

QList<quint64> SerialPool::voidNumbers()
{
    QList<quint64> numbers;
    underLock([&](State& state, const Sequence&) {
        numbers = state.voided;
        return false;
    });
    return numbers;
}
