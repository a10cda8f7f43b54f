/*
 * Creates a pseudo-terminal and moves bytes over its master end without blocking. Opening
 * configures the far end through a short-lived handle; afterwards serial_link_poll keeps the
 * opened flag current, and reads and writes move nothing until that flag is set. Callers therefore
 * poll first and then transfer.
 */
#define _GNU_SOURCE
#include "serial_link.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

int serial_link_open(serial_link* port, const char* link)
{
    memset(port, 0, sizeof *port);
    port->master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (port->master < 0 || grantpt(port->master) != 0 || unlockpt(port->master) != 0 ||
        ptsname_r(port->master, port->device, sizeof port->device) != 0) {
        perror("pseudo-terminal");
        return -1;
    }
    // Raw from the start: with the default echo the chip would read back its own output.
    const int far_end = open(port->device, O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct termios settings;
    if (far_end < 0 || tcgetattr(far_end, &settings) != 0) {
        perror(port->device);
        return -1;
    }
    cfmakeraw(&settings);
    cfsetspeed(&settings, B115200);
    tcsetattr(far_end, TCSANOW, &settings);
    // On Linux the master reports a hang-up once the far end has been opened and closed again, so
    // this also makes the first poll see the port as unopened. The settings stay with the
    // terminal.
    close(far_end);

    if (link && *link) {
        snprintf(port->link, sizeof port->link, "%s", link);
        // symlink() fails when the name exists, so a link left by an earlier run has to go first.
        unlink(port->link);
        if (symlink(port->device, port->link) != 0) {
            perror(port->link);
            return -1;
        }
    }
    return 0;
}

void serial_link_close(serial_link* port)
{
    if (port->link[0])
        unlink(port->link);
    if (port->master >= 0)
        close(port->master);
    port->master = -1;
}

serial_event serial_link_poll(serial_link* port)
{
    struct pollfd entry = {.fd = port->master, .events = POLLIN};
    if (poll(&entry, 1, 0) < 0)
        return SERIAL_NONE;
    const bool opened = !(entry.revents & POLLHUP);
    // Only a change yields an event, so a port that stays open reports SERIAL_OPENED once.
    if (opened == port->opened)
        return SERIAL_NONE;
    port->opened = opened;
    return opened ? SERIAL_OPENED : SERIAL_CLOSED;
}

size_t serial_link_read(serial_link* port, uint8_t* buffer, size_t capacity)
{
    if (!port->opened || capacity == 0)
        return 0;
    const ssize_t count = read(port->master, buffer, capacity);
    return count > 0 ? (size_t)count : 0;
}

size_t serial_link_write(serial_link* port, const uint8_t* data, size_t length)
{
    if (!port->opened || length == 0)
        return 0;
    const ssize_t count = write(port->master, data, length);
    return count > 0 ? (size_t)count : 0;
}
