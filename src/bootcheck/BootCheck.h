#pragma once

#include "bootcheck/BootCheckResult.h"
#include "bootcheck/BootCheckSettings.h"
#include "bootcheck/BootLineReader.h"
#include "core/ConsoleLog.h"
#include "core/FileLock.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

class PortSystem;

// Listens on a freshly flashed board's serial port for the line its image prints when it runs. Opening
// the port resets a Mega 2560 (DTR); the board's bytes are read as they come on this thread's event
// loop, shown in the console as the board's own lines, and matched line by line until one matches or
// the time is up. The port, and the port's lock, are held only while the check runs: it ends, is
// cancelled, its board is pulled out, or the object goes.
class BootCheck : public QObject
{
    Q_OBJECT

public:
    // `ports` says whether the port is still there (a pulled board's goes); its lock folder is the
    // upload's, for a lock the check takes itself.
    BootCheck(ConsoleLog& console, std::shared_ptr<const PortSystem> ports, QObject* parent = nullptr);
    ~BootCheck() override;

    // Checks the board at `port`; `serial`: the number flashed into it, for {serial} (empty: none).
    // `lock`: the port's lock, handed over by the upload so that no other station starts on the port in
    // between; not held: the check takes it.
    void start(const QString& port, const BootCheckSettings& settings, const QString& serial,
               FileLock lock = {});
    // Ends it Cancelled.
    void cancel();
    // Its board was pulled out: it ends failed, saying so.
    void endBecauseUnplugged();

    bool isRunning() const { return m_running; }
    // Complete once finished() was emitted.
    const BootCheckResult& result() const { return m_result; }

    // How often the check looks whether its port is still there.
    static constexpr int portWatchMs = 200;
    // How long DTR is dropped to reset a real board: a pseudo-terminal has no modem lines, and the
    // simulated board resets on opening alone.
    static constexpr int resetPulseMs = 100;
    // How long a port that failed under the check waits to be reported gone before its error is taken
    // as the reason: a pulled board's port fails its reads a moment before the board is reported gone.
    static constexpr int portGoneWaitMs = 1500;

Q_SIGNALS:
    // The ending is in the console and the port is closed.
    void finished(const BootCheckResult& result);

private:
    void readBoard();
    void portError(QSerialPort::SerialPortError error);
    void watchPort();
    // Ends the check with `outcome` after the event that decided it has returned.
    void endLater(BootCheckResult::Outcome outcome, const QString& portError = QString());
    void end();
    void show(const BootLineReader::Read& read);

    ConsoleLog& m_console;
    std::shared_ptr<const PortSystem> m_ports;
    QSerialPort m_port;
    std::optional<BootLineReader> m_reader;
    std::optional<ConsoleLog::Stream> m_stream;
    FileLock m_lock;
    QTimer m_deadline;
    QTimer m_portWatch;
    QElapsedTimer m_clock;
    BootCheckResult m_result;
    std::optional<BootCheckResult::Outcome> m_ending;
    bool m_running = false;
    // Set while the DTR pulse is given: a port without modem lines refuses it, which is no failure.
    bool m_pulsing = false;
    // The error of a port that failed under the check, held while its board may be being pulled.
    std::optional<QString> m_heldError;
    QElapsedTimer m_heldClock;
};
