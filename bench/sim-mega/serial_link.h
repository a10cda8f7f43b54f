#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// The board's USB serial port: a pseudo-terminal whose far end programs open like a device.
typedef struct serial_link
{
    int master;
    char device[128]; // the pseudo-terminal's own path, /dev/pts/N
    char link[4096];  // a stable name pointing at it, or empty
    bool opened;      // whether some program holds the port open now
} serial_link;

// Creates the pseudo-terminal in raw mode and, when `link` is given, a symbolic link to it.
int serial_link_open(serial_link* port, const char* link);
void serial_link_close(serial_link* port);

typedef enum serial_event
{
    SERIAL_NONE,
    SERIAL_OPENED,
    SERIAL_CLOSED
} serial_event;

// Notices a program opening or closing the port. A pseudo-terminal master reports a hang-up while no
// one holds the other end, which is the only sign of an open that it gives.
serial_event serial_link_poll(serial_link* port);

// Non-blocking transfers; both return the number of bytes moved (0 when nothing could be).
size_t serial_link_read(serial_link* port, uint8_t* buffer, size_t capacity);
size_t serial_link_write(serial_link* port, const uint8_t* data, size_t length);
