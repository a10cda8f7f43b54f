/*
 * Checks the verdict and the exact message that PortCheck::check() gives for a serial port, first
 * against a described system and then against the machine the tests run on. In the table-driven
 * half, check_data() names a situation, check() turns that name into changes to a DescribedSystem,
 * and the constants below hold the longer expected texts. The other tests put files and links into
 * a temporary folder, so they need no board. QTest calls check() once for each row, and every row
 * starts from a fresh DescribedSystem.
 */
#include "boards/PortCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A system the test describes: the port /dev/ttyACM0 owned by group 20 ("dialout"), user "operator".
struct DescribedSystem final : PortSystem
{
    bool portExists = true;
    // Set apart from portOwner and session: nothing here derives access from ownership, so a test
    // has to keep these answers consistent itself.
    bool portAccessible = true;
    // The second value is groupMayReadAndWrite. While it is true, joining group 20 would open the
    // port, which is what makes the advice to join it sensible.
    std::optional<Owner> portOwner = Owner{20, true};
    QStringList groupMembers;
    // When false, group() gives nullopt even for 20, like a numeric group id without an entry in
    // the group database.
    bool groupKnown = true;
    uint primaryGroup = 1000;
    // The groups this session carries. 20 is missing, so by default the user is outside the port's
    // group.
    QList<uint> session{1000, 24, 27};

    bool exists(const QString&) const override { return portExists; }
    bool mayReadAndWrite(const QString&) const override { return portAccessible; }
    std::optional<Owner> owner(const QString&) const override { return portOwner; }
    std::optional<Group> group(uint id) const override
    {
        // Group 20 alone has an entry; a lookup of the user's own group 1000 would give nullopt
        // too.
        if (!groupKnown || id != 20)
            return std::nullopt;
        return Group{QStringLiteral("dialout"), groupMembers};
    }
    // The "listed member" situation in check() puts this same name into groupMembers, so the two
    // must change together.
    QString userName() const override { return QStringLiteral("operator"); }
    std::optional<uint> primaryGroupId() const override { return primaryGroup; }
    QList<uint> sessionGroupIds() const override { return session; }
    // The check takes no lock.
    QString lockFolder() const override { return {}; }
};

const QString port = QStringLiteral("/dev/ttyACM0");

// $USER stays literal in the message: the shell expands it when the user pastes the command.
const QString joinTheGroup =
    QStringLiteral("You may not read and write /dev/ttyACM0, which belongs to the group "
                   "dialout. Add yourself to that group:\n"
                   "    sudo usermod -aG dialout $USER\n"
                   "then log out and in again.");
const QString logInAgain =
    QStringLiteral("You may not read and write /dev/ttyACM0 in this session. You are a "
                   "member of its group dialout, but this session started before you "
                   "joined it: log out and in again.");
const QString checkPermissions =
    QStringLiteral("You may not read and write /dev/ttyACM0. Check its permissions with: ls -l /dev/ttyACM0");

} // namespace

class PortCheckTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void check_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("message");
        // The verdicts travel through the table as int, so the enum itself needs no meta type for
        // the column, and check() casts back in the same way.
        const int usable = int(PortCheck::Verdict::Usable);
        const int gone = int(PortCheck::Verdict::Gone);
        const int denied = int(PortCheck::Verdict::NoPermission);

        QTest::newRow("usable") << "usable" << usable << QString();
        QTest::newRow("unplugged")
            << "gone" << gone << "The board at /dev/ttyACM0 is no longer connected. Detect boards again.";
        QTest::newRow("not in the port's group") << "not a member" << denied << joinTheGroup;
        QTest::newRow("joined the group after logging in") << "listed member" << denied << logInAgain;
        QTest::newRow("the group is the user's primary one, the session is older")
            << "primary member" << denied << logInAgain;
        // The session already carries group 20 and access still fails, so neither joining nor
        // logging in again can change anything, and the message falls back to ls -l.
        QTest::newRow("in the group already: joining would not help")
            << "in session" << denied << checkPermissions;
        QTest::newRow("the group may not read and write either")
            << "group without rw" << denied << checkPermissions;
        // Without a name for group 20 there is nothing to put into the usermod command, so the
        // general advice is expected.
        QTest::newRow("a group the database does not know") << "unknown group" << denied << checkPermissions;
        QTest::newRow("macOS") << "macOS" << denied
                               << "You may not read and write /dev/ttyACM0. Unplug the board, plug it in "
                                  "again and detect boards "
                                  "again; if that does not help, check the port's permissions.";
    }

    void check()
    {
        QFETCH(QString, situation);
        QFETCH(int, verdict);
        QFETCH(QString, message);
        DescribedSystem system;
        PortCheck::Platform platform = PortCheck::Platform::Linux;
        // Every situation but "usable" is denied access, "gone" included. For that row the missing
        // port therefore has to win over the missing permission.
        system.portAccessible = situation == QStringLiteral("usable");
        system.portExists = situation != QStringLiteral("gone");
        // The user stands second in the list, so a check that looked at the first member alone
        // would fail this row.
        if (situation == QStringLiteral("listed member"))
            system.groupMembers = QStringList{QStringLiteral("service"), QStringLiteral("operator")};
        // groupMembers stays empty on purpose: the group database need not list a user under his
        // primary group, so only the primary id ties him to the port here.
        if (situation == QStringLiteral("primary member"))
            system.primaryGroup = 20;
        if (situation == QStringLiteral("in session"))
            system.session.append(20);
        if (situation == QStringLiteral("group without rw"))
            system.portOwner = PortSystem::Owner{20, false};
        if (situation == QStringLiteral("unknown group"))
            system.groupKnown = false;
        // The system stays exactly as in "not a member", so the different text comes from the
        // platform alone.
        if (situation == QStringLiteral("macOS"))
            platform = PortCheck::Platform::MacOS;

        const PortCheck::Result result = PortCheck::check(port, system, platform);
        QCOMPARE(int(result.verdict), verdict);
        QCOMPARE(result.message, message);
        QCOMPARE(result.isUsable(), verdict == int(PortCheck::Verdict::Usable));
    }

    void vanishedPortOnThisSystem()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The simulated board's port is a link to a pseudo-terminal, which dangles once it is unplugged.
        const QString link = folder.filePath(QStringLiteral("cu.usbmodem1101"));
        // A symbolic link can be made without its target. The folder then has an entry for the
        // port while nothing stands behind it, and check() must still answer Gone.
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("pts-gone")), link));
        // The second path has no entry at all, so both ways of vanishing have to give the same
        // verdict, each with its own path in the message.
        for (const QString& path : {link, folder.filePath(QStringLiteral("ttyACM7"))}) {
            const PortCheck::Result result = PortCheck::check(path);
            QCOMPARE(result.verdict, PortCheck::Verdict::Gone);
            QCOMPARE(
                result.message,
                QStringLiteral("The board at %1 is no longer connected. Detect boards again.").arg(path));
        }
    }

    void portWithoutPermissionOnThisSystem()
    {
        if (::geteuid() == 0)
            QSKIP("running as root, for whom access() allows everything: a mode-000 file cannot stand for a "
                  "port without permission here (the texts are covered with a described system above)");
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("ttyACM0"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
        // The platform is given explicitly because the expected text is the Linux one, with ls -l;
        // the test then reads the same when it runs on macOS.
        const PortCheck::Result result =
            PortCheck::check(path, PortSystem::host(), PortCheck::Platform::Linux);
        QCOMPARE(result.verdict, PortCheck::Verdict::NoPermission);
        // Mode 000 denies the group too, so joining it is not the advice.
        QCOMPARE(
            result.message,
            QStringLiteral("You may not read and write %1. Check its permissions with: ls -l %1").arg(path));
    }

    void usablePortOnThisSystem()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("ttyACM0"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // An ordinary file of the user's own has to count as usable, so a check that insisted on a
        // device node would break this test.
        QVERIFY(PortCheck::check(path).isUsable());
    }

    // The host's answers agree with what Qt reads of the same file.
    void hostSystemReadsOwnerAndGroup()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("ttyACM0"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const PortSystem& host = PortSystem::host();
        // 0660 gives the group read and write, 0640 read only. The second must come out false,
        // since one of the two rights is not enough.
        for (const auto& [mode, groupMay] : {std::pair{0660, true}, std::pair{0640, false}}) {
            QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
            const std::optional<PortSystem::Owner> owner = host.owner(path);
            // A failed QVERIFY returns from the test, so the optional is not dereferenced when it
            // is empty.
            QVERIFY(owner);
            QCOMPARE(owner->groupMayReadAndWrite, groupMay);
            QCOMPARE(owner->groupId, QFileInfo(path).groupId());
            const std::optional<PortSystem::Group> group = host.group(owner->groupId);
            QVERIFY(group);
            QCOMPARE(group->name, QFileInfo(path).group());
        }
        // POSIX leaves open whether getgroups() lists the effective group id, so the host's answer
        // has to contain it either way.
        QVERIFY(host.sessionGroupIds().contains(uint(::getegid())));
        QVERIFY(!host.userName().isEmpty());
        // A file that does not exist gives an empty optional, not an owner with made-up values.
        QVERIFY(!host.owner(folder.filePath(QStringLiteral("missing"))));
    }
};

QTEST_GUILESS_MAIN(PortCheckTest)
#include "tst_PortCheck.moc"
