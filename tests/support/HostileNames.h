#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QString>

// A folder name that runs commands if a path holding it reaches the shell unquoted: each of the
// three ways would create a file named "pwned" in the shell's working folder. Its single quotes
// are balanced and come last, so an unquoted line still parses and the commands really run.
inline QString hostileFolderName()
{
    return QStringLiteral("my $(touch pwned) `touch pwned`; touch pwned; o'brien's home");
}

// True when a file named exactly "pwned" exists anywhere under `root`.
inline bool somethingRanFromAName(const QString& root)
{
    QDirIterator it(root, {QStringLiteral("pwned")}, QDir::AllEntries | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    return it.hasNext();
}
