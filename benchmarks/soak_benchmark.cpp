// A day's work in a few hundred uploads: station mode on the bench, one simulated Mega 2560 plugged in,
// flashed, unplugged and plugged in again, over and over. Prints resident memory after 50 uploads and at
// the end, open file descriptors, threads and child processes before and after (descriptors and threads
// once more when the thread pool's idle worker has ended on its own), and uploads per minute.
// Figures only: nothing here passes or fails. Usage: soak-benchmark [uploads, default 500]
#include "BenchmarkFigures.h"
#include "BenchHome.h"
#include "StationFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <unistd.h>

namespace {

using BenchmarkFigures::waitFor;

QTextStream out(stdout);

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// What each open descriptor refers to (a file, a pipe, an inotify instance), by number.
QMap<QString, QString> descriptorTargets()
{
    QMap<QString, QString> targets;
    const QDir folder(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : folder.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        // readlink, not QFile::symLinkTarget: a pipe or an inotify instance is no path to resolve.
        char target[256] = {};
        const ssize_t length =
            ::readlink(QFile::encodeName(folder.filePath(fd)).constData(), target, sizeof target - 1);
        targets.insert(fd, length > 0 ? QString::fromLocal8Bit(target, length) : QString());
    }
    return targets;
}

int openDescriptors()
{
    return int(descriptorTargets().size());
}

// Names each descriptor open now that was not open, or was something else, at the start.
void printOpenedSince(const QMap<QString, QString>& before, const QMap<QString, QString>& now)
{
    for (const auto& [fd, target] : now.asKeyValueRange()) {
        if (before.value(fd) != target)
            out << "    descriptor " << fd << " opened since the start: " << target << "\n";
    }
}

// The names of this process's threads, one an entry.
QStringList threadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromLocal8Bit(comm.readAll().trimmed()));
    }
    return names;
}

// Threads of Qt's global thread pool, which runs the background work (QtConcurrent::run): busy or idle,
// Qt names them all alike.
int poolThreads()
{
    return int(threadNames().count(QStringLiteral("Thread (pooled)")));
}

// Processes whose parent is this one (the board watch among them).
int childProcesses()
{
    int children = 0;
    const QString self = QString::number(::getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The parent's pid is the second field after the command, which is in parentheses.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self.toLatin1())
            ++children;
    }
    return children;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int uploads = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 500;
    if (uploads < 1) {
        out << "usage: soak-benchmark [uploads]\n";
        return 2;
    }

    BenchHome home;
    if (!home.installCore()) {
        out << "the bench's AVR core could not be installed\n";
        return 1;
    }
    const QString image = BenchHome::firmwarePath(QStringLiteral("alpha"));
    StationFixture fixture(std::chrono::milliseconds(500));
    Station& station = fixture.station;
    // The chosen image is watched for as long as it is chosen (one inotify descriptor): counted before.
    station.setImage(image);
    // Choosing it starts its check on a pool thread, whose event dispatcher opens an eventfd as the
    // thread starts, just as the count below is taken: which came first would decide the starting count.
    // The check is waited for and the pool's thread ended (waitForDone() does both), so the start is
    // counted without a worker thread; a worker started later counts against the goal, never for it.
    const int expiryMs = QThreadPool::globalInstance()->expiryTimeout();
    QThreadPool::globalInstance()->waitForDone();
    waitFor([] { return poolThreads() == 0; }, expiryMs + 15000);
    const QMap<QString, QString> targetsBefore = descriptorTargets();
    const int descriptorsBefore = int(targetsBefore.size());
    const int threadsBefore = int(threadNames().size());
    const int childrenBefore = childProcesses();
    bool settled = false;
    QObject::connect(&station.tracker(), &BoardTracker::firstListingSettled, [&settled] { settled = true; });
    station.startWatching();
    waitFor([&] { return settled; }, 30000);
    station.setStationMode(true);
    // The watch runs throughout: it is counted once it has started.
    waitFor([] { return false; }, 500);
    const int childrenWithWatch = childProcesses();

    double afterFifty = 0;
    // Counted again after 50 so that a descriptor opened once, by the first runs, shows apart from one
    // that grows with every upload.
    int descriptorsAfterFifty = 0;
    QElapsedTimer clock;
    clock.start();
    int lost = 0;
    for (int upload = 1; upload <= uploads; ++upload) {
        const int endedBefore = station.stationDone() + station.stationFailed();
        if (!home.plugInBoard(1) ||
            !waitFor([&] { return station.stationDone() + station.stationFailed() > endedBefore; }, 120000)) {
            ++lost;
            out << "upload " << upload << " never ended\n";
        }
        home.unplugBoard(1);
        waitFor([&] { return station.boards().isEmpty(); }, 30000);
        if (upload == 50) {
            afterFifty = residentMegabytes();
            descriptorsAfterFifty = openDescriptors();
        }
        if (upload % 50 == 0) {
            out << "  " << upload << " uploads, " << station.stationDone() << " done\n";
            out.flush();
        }
    }
    const double minutes = clock.elapsed() / 60000.0;
    const double atEnd = residentMegabytes();
    const int childrenDuring = childProcesses();
    station.setStationMode(false);
    station.stopWatching();
    waitFor([&] { return childProcesses() <= childrenBefore; }, 10000);
    const QMap<QString, QString> targetsAfter = descriptorTargets();
    const int threadsAfter = int(threadNames().size());
    const int poolThreadsAfter = poolThreads();

    // An idle pool thread ends once it has had no work for the pool's expiry time, and its eventfd goes
    // with it. Nothing is called to end it: the event loop runs, as the station's would, until it has
    // ended on its own, and the process is counted again.
    QElapsedTimer idle;
    idle.start();
    const bool poolIdleEnded = waitFor([] { return poolThreads() == 0; }, expiryMs + 15000);
    const double idleSeconds = idle.elapsed() / 1000.0;
    const QMap<QString, QString> targetsIdleEnded = descriptorTargets();
    const int threadsIdleEnded = int(threadNames().size());

    out << "Soak: " << uploads << " station uploads of " << QFileInfo(image).fileName() << " ("
        << QFileInfo(image).size() << " bytes), one simulated board plugged in and out\n";
    out << "  done " << station.stationDone() << ", failed " << station.stationFailed() << ", lost " << lost
        << ", record lines " << fixture.recordLines().size() << "\n";
    out << "  resident memory: " << QString::number(afterFifty, 'f', 1) << " MB after 50, "
        << QString::number(atEnd, 'f', 1) << " MB after " << uploads << " (+"
        << QString::number(atEnd - afterFifty, 'f', 1) << " MB)\n";
    out << "  open file descriptors: " << descriptorsBefore << " before, " << descriptorsAfterFifty
        << " after 50, " << targetsAfter.size() << " after the uploads (station stopped)\n";
    printOpenedSince(targetsBefore, targetsAfter);
    // The third count's label says whether the idle worker had ended by then, and how long that took.
    const QString idleCount =
        QStringLiteral("%1 s later, the pool's expiry being %2 s")
            .arg(QString::number(idleSeconds, 'f', 1), QString::number(expiryMs / 1000));
    const QString idleLabel = poolIdleEnded
                                  ? QStringLiteral("once the thread pool's idle worker had ended on its own")
                                  : QStringLiteral("with the thread pool's worker still there");
    out << "  open file descriptors " << idleLabel << " (" << idleCount << "): " << targetsIdleEnded.size()
        << "\n";
    printOpenedSince(targetsBefore, targetsIdleEnded);
    out << "  threads: " << threadsBefore << " before, " << threadsAfter << " after the uploads ("
        << poolThreadsAfter << " of them the thread pool's), " << threadsIdleEnded << " " << idleLabel
        << "\n";
    out << "  child processes: " << childrenBefore << " before (" << childrenWithWatch << " with the watch, "
        << childrenDuring << " at the end of the uploads), " << childProcesses() << " after\n";
    out << "  uploads per minute: " << QString::number(uploads / minutes, 'f', 1) << " ("
        << QString::number(minutes, 'f', 1) << " min)\n";
    return lost == 0 ? 0 : 1;
}
