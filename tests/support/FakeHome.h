#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary home folder that HOME points at for the life of the object, so that ~/bin/arduino-cli
// is whatever stand-in a test writes there. The previous HOME comes back on destruction.
class FakeHome
{
public:
    // `folderName` lets a test give the home folder an awkward name (blanks, quotes, $...).
    explicit FakeHome(const QString& folderName = QStringLiteral("home"));
    ~FakeHome();
    FakeHome(const FakeHome&) = delete;
    FakeHome& operator=(const FakeHome&) = delete;

    bool isValid() const;
    QString path() const { return m_home; }
    QString binPath() const { return m_home + QStringLiteral("/bin"); }
    QString toolPath() const { return m_home + QStringLiteral("/bin/arduino-cli"); }
    // A scratch folder beside the home folder, for files a test needs outside it.
    QString scratchPath() const { return m_root.path(); }

    // Writes ~/bin/arduino-cli as a bash script with `body` after its #! line.
    void writeTool(const QString& body) const;
    // Writes an executable bash script with `body` at `path`, creating its folder.
    static void writeScript(const QString& path, const QString& body);

private:
    QTemporaryDir m_root;
    QString m_home;
    QByteArray m_previousHome;
    bool m_hadHome;
};
