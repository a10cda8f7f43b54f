#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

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

// Command lines of the running processes that mention TEXT, other than the bench's simulated boards,
// which outlive every run on purpose.
inline QStringList processesMentioning(const QString& text)
{
    QStringList found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString commandLine = QString::fromLocal8Bit(file.readAll()).replace(QChar(0), u' ');
        if (commandLine.contains(text) && !commandLine.contains(QStringLiteral("sim-mega")))
            found << commandLine;
    }
    return found;
}
