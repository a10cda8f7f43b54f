// Preloaded into avrdude when it talks to the simulated board. A pseudo-terminal has no modem lines,
// so the DTR/RTS calls that reset a real board fail and avrdude prints warnings a real port never
// shows. The simulator resets the chip when the port is opened instead; these calls only need to succeed.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>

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
