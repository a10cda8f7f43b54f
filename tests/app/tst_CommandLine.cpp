#include "app/CommandLine.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <sys/resource.h>

namespace {

// An environment in which no window can open: no display of any kind, and the X11 platform asked
// for. The application object would abort here, so a reply proves none was made.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

struct Run
{
    QProcess::ExitStatus status;
    int exitCode;
    QString standardOutput;
    QString standardError;
};

Run runApplication(const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(withoutDisplay());
    // The run without arguments aborts; it leaves no core file behind.
    process.setChildProcessModifier([] {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
    });
    process.start(QStringLiteral(VANTREL_APP_EXECUTABLE), arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        qFatal("the application did not end within 20 s");
    }
    return {process.exitStatus(), process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace

class CommandLineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void versionLineNamesTheProgramAndTheProjectVersion()
    {
        QCOMPARE(versionLine(), QStringLiteral("vantrel-firmware-uploader " VANTREL_PROJECT_VERSION));
        QVERIFY(
            QRegularExpression(QStringLiteral("^\\S+ \\d+\\.\\d+\\.\\d+$")).match(versionLine()).hasMatch());
    }

    void repliesOnlyToItsOwnOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("replyBegins"); // empty: no reply, the window starts

        const QString version = versionLine() + u'\n';
        QTest::newRow("--version") << QStringList{"--version"} << version;
        QTest::newRow("-v") << QStringList{"-v"} << version;
        QTest::newRow("--version after Qt's options")
            << QStringList{"-platform", "offscreen", "--version"} << version;
        QTest::newRow("--help") << QStringList{"--help"} << "Usage: vantrel-firmware-uploader [options]\n";
        QTest::newRow("-h") << QStringList{"-h"} << "Usage: vantrel-firmware-uploader [options]\n";
        QTest::newRow("nothing") << QStringList{} << QString();
        // Qt's word options must not be read as bundles of letters: -reverse holds a v.
        QTest::newRow("Qt's own options") << QStringList{"-reverse", "-platform", "offscreen"} << QString();
        QTest::newRow("an unknown option") << QStringList{"--frobnicate"} << QString();
        QTest::newRow("a file name") << QStringList{"firmware.hex"} << QString();
    }

    void repliesOnlyToItsOwnOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, replyBegins);
        arguments.prepend(QStringLiteral("vantrel-firmware-uploader"));
        const std::optional<CommandLineReply> reply = replyToCommandLine(arguments);
        QCOMPARE(reply.has_value(), !replyBegins.isEmpty());
        if (!reply)
            return;
        QCOMPARE(reply->exitCode, 0);
        QVERIFY2(reply->text.startsWith(replyBegins), qPrintable(reply->text));
        if (replyBegins.startsWith(QStringLiteral("Usage"))) {
            QVERIFY2(reply->text.contains(QStringLiteral("--version")), qPrintable(reply->text));
            QVERIFY2(reply->text.contains(QStringLiteral("--help")), qPrintable(reply->text));
        }
    }

    void programPrintsItsVersionWithoutADisplay()
    {
        const Run run = runApplication({QStringLiteral("--version")});
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, versionLine() + u'\n');
        QCOMPARE(run.standardError, QString());
    }

    void theSameEnvironmentCannotOpenTheWindow()
    {
        // The control for the test above: without --version the program needs a display there.
        const Run run = runApplication({});
        QVERIFY(run.status == QProcess::CrashExit || run.exitCode != 0);
        QVERIFY2(run.standardError.contains(QStringLiteral("platform plugin")),
                 qPrintable(run.standardError));
        QCOMPARE(run.standardOutput, QString());
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_CommandLine.moc"
