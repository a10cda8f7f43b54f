#include "BenchHome.h"

#include "FakeSysfs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

BenchHome::BenchHome()
{
    QDir().mkpath(m_home.binPath());
    QFile::link(QStringLiteral(BENCH_ARDUINO_CLI), m_home.toolPath());
}

BenchHome::~BenchHome()
{
    // unplugBoard stops a board but leaves its map entry in place, so this loop's iterator stays
    // valid.
    for (auto& [number, board] : m_boards)
        unplugBoard(number);
}

QString BenchHome::portsFolder() const
{
    return m_home.path() + QStringLiteral("/.arduino15/bench-ports");
}

QString BenchHome::portFilePath(int number) const
{
    return portsFolder() + QStringLiteral("/board-%1.port").arg(number);
}

// Thirteen fixed digits followed by the number as seven zero-padded hex digits: board 26 ends in
// 000001A.
QString BenchHome::boardSerialNumber(int number)
{
    // Twenty hex digits like a genuine Mega's, different for every board.
    return QStringLiteral("8573531393235%1").arg(number, 7, 16, QChar(u'0')).toUpper();
}

QString BenchHome::boardSlot(int number)
{
    return QStringLiteral("1-1.%1").arg(number);
}

// Joined with + because arg() reads up to two digits after a percent sign and would take "%1101"
// for marker 11. Board 2 gives cu.usbmodem2101.
QString BenchHome::portName(int number)
{
    return QStringLiteral("cu.usbmodem") + QString::number(number) + QStringLiteral("101");
}

bool BenchHome::plugInBoard(int number)
{
    QDir().mkpath(portsFolder());
    QDir().mkpath(m_home.scratchPath() + QStringLiteral("/dev"));
    // The kernel has the tty in its tree before the port can be opened.
    if (!QDir(sysRoot() + QStringLiteral("/class/tty/") + portName(number)).exists() &&
        !addTtyToSysfs(sysRoot(), portName(number),
                       acmDevicePath(QStringLiteral("1-1/") + boardSlot(number))))
        return false;
    // The identity goes first, so the stand-in never sees the port without it.
    QFile usb(portsFolder() + QStringLiteral("/board-%1.usb").arg(number));
    if (!usb.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        usb.write("0x2341 0x0042 " + boardSerialNumber(number).toLatin1() + '\n') < 0)
        return false;
    // Closing writes out the buffered line, so the identity is complete before the simulator below
    // can announce its port.
    usb.close();
    return board(number).start(m_home.scratchPath() + QStringLiteral("/mega2560-flash-%1.bin").arg(number),
                               m_home.scratchPath() + QStringLiteral("/dev/") + portName(number),
                               portFilePath(number));
}

// Stops at the first board that fails; those started before it stay plugged in.
bool BenchHome::plugInBoards(int count)
{
    for (int number = 1; number <= count; ++number) {
        if (!plugInBoard(number))
            return false;
    }
    return true;
}

void BenchHome::unplugBoard(int number)
{
    // Looks the number up with find, since board() would create an entry for a number never
    // plugged in. The removals below run either way.
    const auto found = m_boards.find(number);
    if (found != m_boards.end())
        found->second->stop();
    // The port first, then its identity: the reverse of plugging in.
    QFile::remove(portFilePath(number));
    QFile::remove(portsFolder() + QStringLiteral("/board-%1.usb").arg(number));
    // Its tty and USB device leave the tree with it.
    QDir(sysRoot() + QStringLiteral("/class/tty/") + portName(number)).removeRecursively();
    // The path ends at the USB interface; section(0, -2) drops that last part ("a/b/c" becomes
    // "a/b"), so the whole device folder is removed.
    const QString interface = acmDevicePath(QStringLiteral("1-1/") + boardSlot(number));
    QDir(sysRoot() + QStringLiteral("/devices/") + interface.section(u'/', 0, -2)).removeRecursively();
}

SimulatedBoard& BenchHome::board(int number)
{
    // Indexing adds an empty entry for a new number, filled just below. Entries are not erased on
    // unplugging, so plugging in again reuses the same object and references handed out earlier
    // stay valid.
    std::unique_ptr<SimulatedBoard>& board = m_boards[number];
    if (!board)
        board = std::make_unique<SimulatedBoard>();
    return *board;
}

QString BenchHome::boardPort(int number) const
{
    const auto found = m_boards.find(number);
    return found != m_boards.end() && found->second->isRunning() ? found->second->portPath() : QString();
}

BenchHome::ToolRun BenchHome::runTool(const QStringList& arguments, int timeoutMs,
                                      const QProcessEnvironment& environment) const
{
    ToolRun run;
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(m_home.toolPath(), arguments);
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        // The second wait lets the killed process end, so its exit status is settled and the
        // output it wrote so far can be read. That time counts in elapsedMs, and the exit code
        // becomes -1.
        process.kill();
        process.waitForFinished(5000);
    }
    run.elapsedMs = clock.elapsed();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    run.standardError = QString::fromUtf8(process.readAllStandardError());
    return run;
}

bool BenchHome::installCore() const
{
    // The install is tried only when the index update exits with 0.
    return runTool({QStringLiteral("core"), QStringLiteral("update-index")}).exitCode == 0 &&
           runTool({QStringLiteral("core"), QStringLiteral("install"), QStringLiteral("arduino:avr")})
                   .exitCode == 0;
}

QStringList BenchHome::firmwareMarkers()
{
    return {QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie"),
            QStringLiteral("delta")};
}

QString BenchHome::firmwarePath(const QString& marker)
{
    return QStringLiteral(BENCH_FIRMWARE_DIR "/bench-") + marker + QStringLiteral(".hex");
}

// Has to match byte for byte what the firmware's main sends, line ending included. The serial
// number line that may follow it is not part of this.
QByteArray BenchHome::firmwareGreeting(const QString& marker)
{
    return "bench firmware " + marker.toUtf8() + "\r\n";
}
