/*
 * Swaps HOME for a folder inside a temporary directory and writes the bash scripts that stand in
 * for real tools. The constructor notes the old value before replacing it, and the destructor puts
 * it back.
 */
#include "FakeHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

FakeHome::FakeHome(const QString& folderName)
    : m_home(m_root.path() + u'/' + folderName)
    , m_previousHome(qgetenv("HOME"))
    , m_hadHome(qEnvironmentVariableIsSet("HOME"))
{
    QDir().mkpath(m_home);
    qputenv("HOME", QFile::encodeName(m_home));
}

FakeHome::~FakeHome()
{
    // An unset HOME is unset again rather than left as an empty string, which programs can tell
    // apart.
    if (m_hadHome)
        qputenv("HOME", m_previousHome);
    else
        qunsetenv("HOME");
}

bool FakeHome::isValid() const
{
    return m_root.isValid() && QFileInfo(m_home).isDir();
}

void FakeHome::writeTool(const QString& body) const
{
    writeScript(toolPath(), body);
}

void FakeHome::writeScript(const QString& path, const QString& body)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write("#!/bin/bash\n");
    file.write(body.toUtf8());
    file.write("\n");
    file.close();
    // QFile creates files without the execute bit, so the script could not be started by its path
    // before this.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
