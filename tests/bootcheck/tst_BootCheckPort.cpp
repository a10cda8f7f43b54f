/*
 * Runs a whole BootCheck against a pseudo-terminal and looks at its result, its console text and
 * whether the port is closed afterwards. PseudoBoard plays the board: the check opens the near end
 * through a link in a scratch folder, and the test prints on the far end. Checker holds one check
 * with the log and ports it uses and a spy on its finished signal. The check does its reading
 * while the event loop runs, so a test has to wait through wait() or qWait() between printing and
 * comparing.
 */
#include "StandInPorts.h"
#include "Transcript.h"
#include "boards/PortLock.h"
#include "bootcheck/BootCheck.h"
#include "core/ConsoleLog.h"
#include "core/ConsoleTranscript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <memory>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A board's serial port as a pseudo-terminal: the test writes what the board prints on the far end.
// The port is a link to the terminal, as a USB serial board's name is; pulling the board removes the
// link and closes the far end.
class PseudoBoard
{
public:
    // If openpty() fails, m_far stays -1 and no link is made; tests ask isValid() before they go
    // on.
    explicit PseudoBoard(const QString& linkPath)
        : m_link(linkPath)
    {
        int far = -1;
        int near = -1;
        char name[256] = {};
        if (::openpty(&far, &near, name, nullptr, nullptr) != 0)
            return;
        m_far = far;
        // Only the check keeps the near end open.
        ::close(near);
        // QFile::link() does not overwrite an existing name, so a link left by an earlier board
        // would stay in place and point to the wrong terminal.
        QFile::link(QString::fromLocal8Bit(name), m_link);
        m_device = QString::fromLocal8Bit(name);
    }
    // Removes the link too, which frees the path that the next test's board uses again.
    ~PseudoBoard() { pull(); }

    bool isValid() const { return m_far >= 0; }
    QString port() const { return m_link; }
    void print(const QByteArray& bytes) const
    {
        // QCOMPARE returns from print() alone: after a short write the test is marked as failed,
        // but its body goes on.
        QCOMPARE(::write(m_far, bytes.constData(), bytes.size()), bytes.size());
    }
    // The link goes first, so the port's name is already gone when the terminal hangs up. Setting
    // m_far to -1 lets the destructor call this again without closing a descriptor number that may
    // by then belong to another file.
    void pull()
    {
        QFile::remove(m_link);
        if (m_far >= 0)
            ::close(m_far);
        m_far = -1;
    }
    // How many of this process's files are the terminal: the check's port is closed once none is.
    int openHandles() const
    {
        int count = 0;
        const QDir descriptors(QStringLiteral("/proc/self/fd"));
        // Linux lists the process's open files here as links. Terminals are device files, which
        // QDir leaves out unless System is given; without it the count would always be 0.
        for (const QFileInfo& entry : descriptors.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
            // The entry names the terminal itself even if it was opened through the link, hence
            // m_device and not m_link. The far end appears under another name and is not counted.
            if (entry.symLinkTarget() == m_device)
                ++count;
        }
        return count;
    }

private:
    QString m_link;
    QString m_device;
    int m_far = -1;
};

// Every port is usable, and there while its link is.
class LinkedPorts : public OpenPorts
{
public:
    bool exists(const QString& path) const override { return QFileInfo::exists(path); }
};

// The order of the members matters: each is built from those above it, and destruction runs the
// other way, so the check ends while its log, transcript and ports still exist.
struct Checker
{
    ConsoleTranscript transcript;
    ConsoleLog log{transcript};
    std::shared_ptr<LinkedPorts> ports = std::make_shared<LinkedPorts>();
    BootCheck check{log, ports};
    // Connected before a test can call start(), so even an end signalled straight away is
    // recorded.
    QSignalSpy finished{&check, &BootCheck::finished};

    QString console() const { return maskTimestamps(transcript.consoleOutput()); }
    bool wait(int timeoutMs = 5000)
    {
        // Asks for the count instead of waiting for a new signal, so it returns true at once when
        // the check has already finished.
        return QTest::qWaitFor([this] { return finished.count() > 0; }, timeoutMs);
    }
};

} // namespace

// The check's run as the station starts it, on ports the test owns: what the board prints is shown and
// matched, and the port is let go however the check ends.
class BootCheckPortTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_scratch;

    // The tests share this one path, so two boards must not exist at the same time.
    QString linkPath() const { return m_scratch.filePath(QStringLiteral("ttyACM0")); }

private Q_SLOTS:
    // Console time stamps are written in the default locale; fixing it makes them the same on any
    // machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void aLineSplitAcrossReadsPassesIt()
    {
        PseudoBoard board(linkPath());
        QVERIFY(board.isValid());
        Checker checker;
        checker.check.start(board.port(), BootCheckSettings{QStringLiteral("^FW-OK serial={serial}$"), 5},
                            QStringLiteral("A.1"));
        QVERIFY(checker.check.isRunning());
        // The port is open as soon as start() returns, before the event loop has run.
        QCOMPARE(board.openHandles(), 1);
        board.print("boot \xff\r\nFW-OK ser");
        // Lets the check read the first piece by itself. If both pieces came in one read, the line
        // would not be split and the time stamps would stand elsewhere.
        QTest::qWait(100);
        board.print("ial=AX1\r\nFW-OK serial=A.1\r\n");
        QVERIFY(checker.wait());
        const BootCheckResult result = checker.finished.first().first().value<BootCheckResult>();
        QCOMPARE(result.outcome, BootCheckResult::Outcome::Passed);
        QCOMPARE(result.matchedLine, QStringLiteral("FW-OK serial=A.1"));
        // A read stamps the first line that begins in it. The first read stamps "boot"; the AX1
        // line begins later in that same read and has none; the A.1 line is the first to begin in
        // the second read. AX1 itself does not match because the dot of the serial A.1 is literal.
        QCOMPARE(checker.console(),
                 QStringLiteral("[T] \n=== Boot Check ===\n"
                                "[T] Waiting up to 5 s for the board at %1 to print a line matching "
                                "^FW-OK serial=A.1$ (115200 baud)\n"
                                "[T] board> boot \ufffd\n"
                                "board> FW-OK serial=AX1\n"
                                "[T] board> FW-OK serial=A.1\n"
                                "[T] \n=== Boot Check Passed ===\n"
                                "[T] Boot check passed: the board printed \"FW-OK serial=A.1\"\n")
                     .arg(board.port()));
        QCOMPARE(board.openHandles(), 0);
    }

    void aLongLineIsShownWholeAndMatchedNoFurther()
    {
        PseudoBoard board(linkPath());
        QVERIFY(board.isValid());
        Checker checker;
        // END would match anywhere in a line, but here it follows 100 KiB of x and lies past the
        // part that is matched. The check must therefore go on to FW-OK.
        checker.check.start(board.port(), BootCheckSettings{QStringLiteral("END|^FW-OK$"), 5}, QString());
        // 100 KiB without a line end, in pieces smaller than the terminal's buffer.
        for (int piece = 0; piece < 100; ++piece) {
            board.print(QByteArray(1024, 'x'));
            // Gives the check time to empty the terminal; a write to a full one would block.
            QTest::qWait(2);
        }
        board.print(" END\nFW-OK\n");
        QVERIFY(checker.wait());
        const BootCheckResult result = checker.check.result();
        QCOMPARE(result.outcome, BootCheckResult::Outcome::Passed);
        QCOMPARE(result.matchedLine, QStringLiteral("FW-OK"));
        // The board's part of the console: the port's name before it may hold an x of its own.
        const QString console = checker.transcript.consoleOutput();
        QCOMPARE(console.sliced(console.indexOf(u"baud)\n")).count(u'x'), 100 * 1024);
        QVERIFY(checker.transcript.consoleOutput().contains(u"xxx END\n"));
    }

    void nothingPrintedFailsItWhenTheTimeIsUp()
    {
        PseudoBoard board(linkPath());
        QVERIFY(board.isValid());
        Checker checker;
        checker.check.start(board.port(), BootCheckSettings{QStringLiteral("FW-OK"), 1}, QString());
        // The limit is 1 s: after 600 ms the check must still be running, so it cannot have given
        // up early.
        QVERIFY(!checker.wait(600));
        QVERIFY(checker.wait(3000));
        QCOMPARE(checker.check.result().failureReason(),
                 QStringLiteral("flashed, but the board did not print a line matching FW-OK within 1 s; it "
                                "printed nothing"));
        QVERIFY2(checker.console().endsWith(QStringLiteral("[T] \n=== Boot Check Failed ===\n[T] Error: ") +
                                            checker.check.result().failureReason() + u'\n'),
                 qPrintable(checker.console()));
        QCOMPARE(board.openHandles(), 0);
    }

    void aPortThatCannotBeUsedFailsItSayingWhy_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("why");
        QTest::newRow("no such port") << false << "No such file or directory";
        QTest::newRow("another station has it") << true << "another station is flashing it";
    }

    void aPortThatCannotBeUsedFailsItSayingWhy()
    {
        QFETCH(bool, locked);
        QFETCH(QString, why);
        PseudoBoard board(linkPath());
        QVERIFY(board.isValid());
        Checker checker;
        // ttyACM9 is not created in the scratch folder, so opening it fails although a board is
        // present at ttyACM0.
        const QString port = locked ? board.port() : m_scratch.filePath(QStringLiteral("ttyACM9"));
        // Takes the lock in the folder the check's own ports name, as a second station would. It
        // is held until the end of the test, past the check's attempt.
        const FileLock other = locked ? PortLock::take(port, checker.ports->lockFolder()) : FileLock();
        checker.check.start(port, BootCheckSettings{QStringLiteral("FW-OK"), 5}, QString());
        QVERIFY(checker.wait());
        QCOMPARE(checker.check.result().outcome, BootCheckResult::Outcome::PortFailed);
        QCOMPARE(checker.check.result().failureReason(),
                 QStringLiteral("flashed, but the boot check could not read %1: %2").arg(port, why));
        QCOMPARE(board.openHandles(), 0);
    }

    void aPulledBoardEndsIt()
    {
        PseudoBoard board(linkPath());
        QVERIFY(board.isValid());
        Checker checker;
        checker.check.start(board.port(), BootCheckSettings{QStringLiteral("FW-OK"), 30}, QString());
        board.print("starting\n");
        // The line has to be read before the far end closes, or it might be missing from the last
        // lines.
        QTest::qWait(100);
        board.pull();
        // The allowance is built on the check's own waiting time for a lost port and follows it if
        // that changes. The 30 s limit given above would end in a different outcome.
        QVERIFY(checker.wait(BootCheck::portGoneWaitMs + 2000));
        QCOMPARE(checker.check.result().outcome, BootCheckResult::Outcome::Unplugged);
        QCOMPARE(checker.check.result().lastLines, QStringList{"starting"});
        QCOMPARE(board.openHandles(), 0);
    }

    void cancelAndTheOwnersEndLetThePortGo()
    {
        PseudoBoard board(linkPath());
        QVERIFY(board.isValid());
        {
            // A block of its own, so the first checker is gone before the second opens the same
            // port.
            Checker checker;
            checker.check.start(board.port(), BootCheckSettings{QStringLiteral("FW-OK"), 30}, QString());
            QCOMPARE(board.openHandles(), 1);
            checker.check.cancel();
            QVERIFY(checker.wait(1000));
            QCOMPARE(checker.check.result().outcome, BootCheckResult::Outcome::Cancelled);
            QVERIFY(checker.console().endsWith(u"[T] \n=== Boot Check Cancelled ===\n"));
            QCOMPARE(board.openHandles(), 0);
        }
        // Held by pointer so that it can be destroyed in mid-check while the board lives on to
        // count the handles.
        auto checker = std::make_unique<Checker>();
        checker->check.start(board.port(), BootCheckSettings{QStringLiteral("FW-OK"), 30}, QString());
        QCOMPARE(board.openHandles(), 1);
        // The window closed mid-check.
        checker.reset();
        // Nothing has cancelled the check or waited for it: destroying it must close the port by
        // itself.
        QCOMPARE(board.openHandles(), 0);
    }
};

// The core application is enough here: it supplies the event loop that the waits run.
QTEST_GUILESS_MAIN(BootCheckPortTest)
#include "tst_BootCheckPort.moc"
