/*
 * Exercises PortLock::take() and the FileLock it returns on real lock files in a scratch folder.
 * init() runs before each test and each table row, and provides an empty lock folder and a plain
 * file in the port's place, so nothing carries over. The tests read the outcome from state():
 * Held, Busy when another holder has the lock, Unavailable when the lock file cannot be used, and
 * NotTaken for a default-built lock. The rival is a second take() in the same process or, in one
 * test, a separate process.
 */
#include "boards/PortLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

// The advisory lock that keeps a second station off a board being flashed: taken at once or refused at
// once, one lock for every name of a device, shared by copies, and ended with its process.
class PortLockTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_scratch;
    // Members are initialised in the order they are declared, so m_scratch has to stay above these
    // two, which read its path.
    const QString m_folder = m_scratch.path() + QStringLiteral("/locks");
    const QString m_port = m_scratch.path() + QStringLiteral("/ttyACM0");

private Q_SLOTS:
    void init()
    {
        // This also clears the link, FIFO or folder that a row of the hostile-file test leaves
        // under the lock file's name.
        QDir(m_folder).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder));
        QFile device(m_port);
        QVERIFY(device.open(QIODevice::WriteOnly));
    }

    void aSecondTakerIsRefusedUntilTheFirstLetsGo()
    {
        FileLock first = PortLock::take(m_port, m_folder);
        QCOMPARE(first.state(), FileLock::State::Held);
        QVERIFY(first.isHeld());
        // The refusal has to work within one process as well. flock() gives that, since each
        // separate opening of the file locks for itself; a classic fcntl() lock belongs to the
        // process and would be granted again.
        const FileLock second = PortLock::take(m_port, m_folder);
        QCOMPARE(second.state(), FileLock::State::Busy);
        QVERIFY(!second.isHeld());
        // Another port is another lock.
        QCOMPARE(PortLock::take(m_port + QStringLiteral("-other"), m_folder).state(), FileLock::State::Held);
        first.release();
        QVERIFY(!first.isHeld());
        QCOMPARE(PortLock::take(m_port, m_folder).state(), FileLock::State::Held);
    }

    void copiesShareOneHold()
    {
        // The optional lets reset() destroy the original in mid-test while the copy lives on.
        std::optional<FileLock> original = PortLock::take(m_port, m_folder);
        const FileLock copy = *original;
        original.reset();
        QVERIFY(copy.isHeld());
        QCOMPARE(PortLock::take(m_port, m_folder).state(), FileLock::State::Busy);
        FileLock another = copy;
        // Unlike destroying one copy, release() ends the hold for all of them, so copy loses it
        // too.
        another.release();
        QVERIFY(!copy.isHeld());
        QCOMPARE(PortLock::take(m_port, m_folder).state(), FileLock::State::Held);
    }

    void everyNameOfADeviceIsOneLock()
    {
        const QString byId = m_scratch.path() + QStringLiteral("/usb-Arduino_Mega_2560_85735313932351-if00");
        QVERIFY(QFile::link(m_port, byId));
        QCOMPARE(PortLock::filePathFor(byId, m_folder), PortLock::filePathFor(m_port, m_folder));
        const FileLock held = PortLock::take(byId, m_folder);
        QCOMPARE(held.state(), FileLock::State::Held);
        QCOMPARE(PortLock::take(m_port, m_folder).state(), FileLock::State::Busy);
        // The file is named after the device the link leads to, not after the link.
        QVERIFY2(QFileInfo(held.filePath()).fileName().contains(QStringLiteral("ttyACM0")),
                 qPrintable(held.filePath()));
    }

    void anotherProcessHoldsItUntilItEnds()
    {
        // util-linux's flock takes the same kind of lock on the same file, in a shell that then becomes
        // the sleep holding it: the one process that holds the lock.
        const QString file = PortLock::filePathFor(m_port, m_folder);
        // The shell's "9<" opens the file for reading and would fail if it did not exist yet.
        QFile(file).open(QIODevice::WriteOnly);
        QProcess holder;
        // The argument after the script becomes $0, so the path reaches the shell without being
        // quoted into the script text.
        holder.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("exec 9<\"$0\"; flock --exclusive 9; echo held; exec sleep 60"), file});
        // "held" is printed after flock has returned; without this wait, take() could run before
        // the other process has the lock.
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readAllStandardOutput(), QByteArray("held\n"));
        QCOMPARE(PortLock::take(m_port, m_folder).state(), FileLock::State::Busy);
        // Killed outright, it never lets go itself: the kernel ends its lock.
        holder.kill();
        // kill() only sends the signal, so the lock is certain to be gone once the process has
        // ended.
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(PortLock::take(m_port, m_folder).state(), FileLock::State::Held);
    }

    void theLockFileOpensForEveryUser()
    {
        // Under this umask a file created as 0666 ends up as 0600, so the creation mode alone
        // cannot give others the read bit. The old umask returns before the first assertion,
        // because a failed one leaves the test at once and 077 would stay in force.
        const mode_t previous = ::umask(077);
        const FileLock held = PortLock::take(m_port, m_folder);
        ::umask(previous);
        QVERIFY(held.isHeld());
        QCOMPARE(QFileInfo(held.filePath()).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
    }

    void aHostileLockFileIsRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("symbolic link") << "link";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
    }

    void aHostileLockFileIsRefusedAtOnce()
    {
        QFETCH(QString, kind);
        const QString file = PortLock::filePathFor(m_port, m_folder);
        const QString target = m_scratch.path() + QStringLiteral("/elsewhere");
        // The target exists, so the link is refused for being a link and not because it dangles.
        QFile(target).open(QIODevice::WriteOnly);
        if (kind == QStringLiteral("link"))
            QVERIFY(QFile::link(target, file));
        else if (kind == QStringLiteral("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(file));
        // Opening one end of a FIFO normally waits for the other end, so take() has to open the
        // file without blocking.
        QElapsedTimer clock;
        clock.start();
        const FileLock lock = PortLock::take(m_port, m_folder);
        QVERIFY(clock.elapsed() < 2000);
        QCOMPARE(lock.state(), FileLock::State::Unavailable);
        QVERIFY2(lock.problem().startsWith(file), qPrintable(lock.problem()));
        QVERIFY(!lock.isHeld());
    }

    void aMissingFolderLeavesThePortUnlockedAndSaysWhy()
    {
        // take() must not create the missing folder but report it, with the system's own error
        // text in problem().
        const FileLock lock = PortLock::take(m_port, m_folder + QStringLiteral("/missing"));
        QCOMPARE(lock.state(), FileLock::State::Unavailable);
        QVERIFY2(lock.problem().contains(QStringLiteral("No such file or directory")),
                 qPrintable(lock.problem()));
    }

    void theSystemFolderIsSharedByEveryUser()
    {
        const QString folder = PortLock::systemFolder();
        const QFileInfo info(folder);
        QVERIFY2(info.isDir(), qPrintable(folder));
        QVERIFY(info.permissions().testFlag(QFileDevice::WriteOther));
    }

    void anEmptyLockHoldsNothing()
    {
        FileLock empty;
        QCOMPARE(empty.state(), FileLock::State::NotTaken);
        QVERIFY(!empty.isHeld());
        // Releasing a lock that was never taken has to be harmless.
        empty.release();
    }
};

QTEST_GUILESS_MAIN(PortLockTest)
#include "tst_PortLock.moc"
