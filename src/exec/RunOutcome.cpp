#include "exec/RunOutcome.h"

#include <QCoreApplication>
#include <cstring>

QString RunOutcome::signalText(int signalNumber)
{
#ifdef __GLIBC__
    // The name as the C library has it in English, whatever the locale; strsignal would translate it.
    const char* const description = ::sigdescr_np(signalNumber);
#else
    const char* const description = ::strsignal(signalNumber);
#endif
    if (!description)
        return QCoreApplication::translate("RunOutcome", "ended by signal %1").arg(signalNumber);
    return QCoreApplication::translate("RunOutcome", "ended by signal %1 (%2)")
        .arg(signalNumber)
        .arg(QString::fromLocal8Bit(description));
}
