/*
 * Reads a serial port raw at 115200 baud and collects bytes until the expected text or the
 * deadline comes; a port that cannot be opened gives an empty result.
 */
#include "SerialMonitor.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

QByteArray SerialMonitor::readUntil(const QString& portPath, const QByteArray& expected, int timeoutMs)
{
    QByteArray received;
    const int fd =
        ::open(QFile::encodeName(portPath).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return received;
    termios settings{};
    if (tcgetattr(fd, &settings) == 0) {
        cfmakeraw(&settings);
        cfsetspeed(&settings, B115200);
        tcsetattr(fd, TCSANOW, &settings);
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (!received.contains(expected) && !deadline.hasExpired()) {
        pollfd entry{fd, POLLIN, 0};
        // Waits at most 100 ms a round, so the deadline is checked again even on a silent line;
        // with 30 ms left it waits 30.
        if (::poll(&entry, 1, static_cast<int>(qMin<qint64>(deadline.remainingTime(), 100))) <= 0)
            continue;
        char buffer[256];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0)
            received.append(buffer, count);
    }
    ::close(fd);
    return received;
}
