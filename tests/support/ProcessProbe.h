#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/types.h>

// Whether a process is alive, read from /proc independently of the code under test. A zombie is
// dead: only its parent's bookkeeping is left.
inline bool isAlive(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    return nameEnd > 0 && line.size() > nameEnd + 2 && line[nameEnd + 2] != 'Z';
}
