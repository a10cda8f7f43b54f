// Preloaded into avrdude when it talks to the simulated board, to make the pseudo-terminal behave like
// the board's USB serial port where the two differ:
// - A pseudo-terminal has no modem lines, so the DTR/RTS calls that reset a real board fail and avrdude
//   prints warnings a real port never shows. The simulator resets the chip when the port is opened
//   instead; these calls only need to succeed.
// - When the simulator ends (the board is unplugged), the port reads as end of file, which avrdude
//   takes for "no data yet" and polls forever. A USB serial device that vanishes fails with an I/O
//   error, which avrdude reports and gives up on.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <unistd.h>

typedef int (*ioctl_function)(int, unsigned long, ...);

int ioctl(int fd, unsigned long request, ...)
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);

    static ioctl_function real_ioctl = 0;
    if (!real_ioctl)
        *(void**)&real_ioctl = dlsym(RTLD_NEXT, "ioctl"); // the POSIX way around the cast warning
    const int saved_errno = errno;
    const int result = real_ioctl(fd, request, argument);
    const int is_modem_request =
        request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
    if (result == 0 || !is_modem_request || (errno != ENOTTY && errno != EINVAL))
        return result;
    if (request == TIOCMGET && argument)
        *(int*)argument = TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR | TIOCM_CD;
    errno = saved_errno;
    return 0;
}

typedef ssize_t (*read_function)(int, void*, size_t);

ssize_t read(int fd, void* buffer, size_t count)
{
    static read_function real_read = 0;
    if (!real_read)
        *(void**)&real_read = dlsym(RTLD_NEXT, "read");
    const ssize_t result = real_read(fd, buffer, count);
    // A terminal in avrdude's raw mode returns 0 only once its other end has gone; a hung-up one also
    // fails the terminal test with EIO, where a plain file fails it with ENOTTY.
    if (result == 0 && count > 0) {
        const int saved_errno = errno;
        if (isatty(fd) || errno == EIO) {
            errno = EIO;
            return -1;
        }
        errno = saved_errno;
    }
    return result;
}
