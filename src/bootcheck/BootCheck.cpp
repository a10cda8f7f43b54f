/*
 * Opens a board's serial port, pulses DTR and shows what the board prints until a line matches the
 * pattern, the time runs out, the port fails or goes away, or the caller cancels. Whatever ends
 * the check goes through endLater(), which notes the outcome and queues end(). That closes the
 * port, releases the lock, writes the verdict to the console and emits finished(), so the signal
 * does not come from inside start(). The port's signals and both timers work on the same reader,
 * console stream and result.
 */
#include "bootcheck/BootCheck.h"

#include "boards/PortLock.h"
#include "boards/PortSystem.h"

BootCheck::BootCheck(ConsoleLog& console, std::shared_ptr<const PortSystem> ports, QObject* parent)
    : QObject(parent)
    , m_console(console)
    , m_ports(std::move(ports))
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { endLater(BootCheckResult::Outcome::NoMatch); });
    m_portWatch.setInterval(portWatchMs);
    connect(&m_portWatch, &QTimer::timeout, this, &BootCheck::watchPort);
    connect(&m_port, &QSerialPort::readyRead, this, &BootCheck::readBoard);
    connect(&m_port, &QSerialPort::errorOccurred, this, &BootCheck::portError);
}

BootCheck::~BootCheck()
{
    // A window closed during the check: the port and its lock go with it, nothing more is written.
    m_port.close();
    m_lock.release();
}

void BootCheck::start(const QString& port, const BootCheckSettings& settings, const QString& serial,
                      FileLock lock)
{
    if (m_running)
        return;
    m_running = true;
    // end() leaves the last outcome set; if it stayed, endLater() would ignore every outcome of
    // this check.
    m_ending.reset();
    m_heldError.reset();
    m_clock.start();
    m_result = {};
    m_result.pattern = settings.patternShown(serial);
    m_result.seconds = settings.seconds;
    m_result.port = port;
    m_reader.emplace(settings.expression(serial));
    m_console.appendToConsole(tr("\n=== Boot Check ==="));
    m_console.appendToConsole(
        tr("Waiting up to %1 s for the board at %2 to print a line matching %3 (%4 baud)")
            .arg(settings.seconds)
            .arg(port, m_result.pattern)
            .arg(settings.baud));
    // A lock the caller already holds is carried on, so the port is not given up in between. Only
    // Busy ends the check here; with any other state the port is opened.
    m_lock = lock.isHeld() ? lock : PortLock::take(port, m_ports->lockFolder());
    if (m_lock.state() == FileLock::State::Busy) {
        endLater(BootCheckResult::Outcome::PortFailed, tr("another station is flashing it"));
        return;
    }
    m_port.setPortName(port);
    m_port.setBaudRate(settings.baud);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadOnly)) {
        endLater(BootCheckResult::Outcome::PortFailed, m_port.errorString());
        return;
    }
    // Opened only once the port is, so show() and end() must cope with having no stream.
    m_stream.emplace(m_console.openStream(ConsoleLog::Stamps::PerEntry));
    m_deadline.start(settings.seconds * 1000);
    m_portWatch.start();
    // setDataTerminalReady() may report an error while it runs; the flag makes portError() ignore
    // it, so a port that refuses the line change can still be read.
    m_pulsing = true;
    m_port.setDataTerminalReady(false);
    m_pulsing = false;
    QTimer::singleShot(resetPulseMs, this, [this] {
        // The check may have ended and closed the port before the pulse was over.
        if (!m_port.isOpen())
            return;
        m_pulsing = true;
        m_port.setDataTerminalReady(true);
        m_pulsing = false;
    });
}

void BootCheck::cancel()
{
    if (m_running)
        endLater(BootCheckResult::Outcome::Cancelled);
}

void BootCheck::endBecauseUnplugged()
{
    if (m_running)
        endLater(BootCheckResult::Outcome::Unplugged);
}

void BootCheck::show(const BootLineReader::Read& read)
{
    if (!read.console.isEmpty() && m_stream)
        m_console.appendStreamed(*m_stream, read.console);
}

void BootCheck::readBoard()
{
    // end() has dropped the reader, so there is no check left to read for.
    if (!m_reader)
        return;
    // Read to the end even after a match: every byte that came is shown.
    const BootLineReader::Read read = m_reader->feed(m_port.readAll());
    show(read);
    if (read.matched)
        endLater(BootCheckResult::Outcome::Passed);
}

void BootCheck::portError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || m_pulsing || !m_running ||
        !m_port.isOpen())
        return;
    if (error == QSerialPort::UnsupportedOperationError)
        return;
    if (m_heldError)
        return;
    // A vanished device fails its reads; whether it is gone decides what the operator is told. The
    // port stops being read at once, so a failing device cannot keep the event loop busy.
    m_heldError = m_port.errorString();
    m_heldClock.start();
    // Takes what is still buffered before the queued close.
    if (m_reader)
        show(m_reader->feed(m_port.readAll()));
    QMetaObject::invokeMethod(&m_port, &QSerialPort::close, Qt::QueuedConnection);
    watchPort();
}

// Runs on each tick of the watch and once straight from portError(). A missing path means
// unplugged. If the path still exists after an error, the verdict waits for `portGoneWaitMs`,
// since a pulled board's path may take a moment to vanish.
void BootCheck::watchPort()
{
    if (!m_running || m_ending)
        return;
    if (!m_ports->exists(m_result.port))
        endLater(BootCheckResult::Outcome::Unplugged);
    else if (m_heldError && m_heldClock.elapsed() >= portGoneWaitMs)
        endLater(BootCheckResult::Outcome::PortFailed, *m_heldError);
}

// The first outcome wins: a cancel that comes after a match, but before end() has run, leaves the
// check passed.
void BootCheck::endLater(BootCheckResult::Outcome outcome, const QString& portError)
{
    if (m_ending)
        return;
    m_ending = outcome;
    m_result.portError = portError;
    m_deadline.stop();
    m_portWatch.stop();
    // The port is never closed from inside its own notification.
    QMetaObject::invokeMethod(this, &BootCheck::end, Qt::QueuedConnection);
}

void BootCheck::end()
{
    if (!m_running || !m_ending)
        return;
    if (m_port.isOpen()) {
        // What is still buffered belongs to the transcript too.
        if (m_port.bytesAvailable() > 0 && m_reader)
            show(m_reader->feed(m_port.readAll()));
        m_port.close();
    }
    // Released only after the port is closed, so whoever takes the lock next does not find it
    // still open here.
    m_lock.release();
    m_lock = {};
    BootCheckResult::Outcome outcome = *m_ending;
    if (m_reader) {
        show(m_reader->finish());
        // A last line without its end matched only once the port closed.
        if (outcome == BootCheckResult::Outcome::NoMatch && m_reader->hasMatched())
            outcome = BootCheckResult::Outcome::Passed;
        // Copied out before the reader is dropped below.
        m_result.lastLines = m_reader->lastLines();
        m_result.matchedLine = m_reader->matchedLine().value_or(QString());
    }
    // The reader may hold a match although the check ended otherwise, for example when it was
    // cancelled first.
    if (outcome != BootCheckResult::Outcome::Passed)
        m_result.matchedLine.clear();
    if (m_stream)
        m_console.endStream(*m_stream);
    m_stream.reset();
    m_reader.reset();
    m_result.outcome = outcome;
    // Counted from start(), so taking the lock and opening the port are included; the deadline
    // began only after them.
    m_result.durationMs = m_clock.elapsed();
    // Cleared before finished() is emitted, or a start() called from that signal would be ignored.
    m_running = false;
    switch (outcome) {
    case BootCheckResult::Outcome::Passed:
        m_console.appendToConsole(tr("\n=== Boot Check Passed ==="));
        m_console.appendToConsole(m_result.passedText());
        break;
    case BootCheckResult::Outcome::Cancelled:
        m_console.appendToConsole(tr("\n=== Boot Check Cancelled ==="));
        break;
    // NoMatch, PortFailed and Unplugged come here; failureReason() words the difference.
    default:
        m_console.appendToConsole(tr("\n=== Boot Check Failed ==="));
        m_console.appendToConsole(tr("Error: ") + m_result.failureReason());
        break;
    }
    Q_EMIT finished(m_result);
}
