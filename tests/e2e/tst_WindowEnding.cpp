/*
 * Runs the application as a child process, ends it by a signal in the middle of an upload and
 * checks that none of its processes stay behind. The test writes the settings first, because the
 * program finds its image and station mode there at its start, then waits for the watch process,
 * plugs a board in and waits for the upload process. Processes are recognised by command lines
 * that mention the bench's folders. The data rows say which signal is sent and whether the upload
 * must be recorded.
 */
#include "BenchHome.h"
#include "ProcessProbe.h"
#include "RecordedUploads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <memory>

// The window's program itself, on the bench, ended from outside while station mode flashes a board: by
// the signals a desktop, a terminal or a service manager sends, and killed outright.
class WindowEndingTest : public QObject
{
    Q_OBJECT

    static constexpr int waitMs = 60000;

    // Looks only at command lines that mention this bench's home, so a word as common as "upload"
    // cannot match other programs on the machine.
    static QStringList processesWith(const BenchHome& home, const QString& text)
    {
        QStringList found;
        for (const QString& commandLine : processesMentioning(home.path())) {
            if (commandLine.contains(text))
                found << commandLine;
        }
        return found;
    }

    // A process that mentions both folders is listed twice, which does no harm: the test asks only
    // whether the list is empty.
    static QStringList leftBehind(const BenchHome& home)
    {
        return processesMentioning(home.path()) + processesMentioning(home.scratchPath());
    }

private Q_SLOTS:
    void everyWayOfEndingTheWindowEndsItsProcesses_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("SIGTERM") << int(SIGTERM) << true;
        QTest::newRow("SIGINT") << int(SIGINT) << true;
        QTest::newRow("SIGHUP") << int(SIGHUP) << true;
        // Nothing can be written by a program killed outright; its tools end with it all the same.
        QTest::newRow("SIGKILL") << int(SIGKILL) << false;
    }

    void everyWayOfEndingTheWindowEndsItsProcesses()
    {
        QFETCH(int, signalNumber);
        QFETCH(bool, recorded);
        BenchHome home;
        QVERIFY(home.installCore());
        const QString image = BenchHome::firmwarePath(QStringLiteral("heavy"));
        // The station the window remembers: the image chosen and station mode on.
        const QString settingsFolder = home.path() + QStringLiteral("/.config/Vantrel");
        QVERIFY(QDir().mkpath(settingsFolder));
        QFile settings(settingsFolder + QStringLiteral("/Vantrel Firmware Uploader.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[station]\nfirmwareFolder=" + QFileInfo(image).absolutePath().toUtf8() +
                       "\nimageFileName=" + QFileInfo(image).fileName().toUtf8() + "\nstationMode=true\n");
        // Closing writes out what is still buffered, so the program started below finds the whole
        // file.
        settings.close();

        QProcess window;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        // With these variables set the program would look for its folders elsewhere. Without them
        // HOME decides, and the records end up under .local/share, where they are read at the end.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        window.setProcessEnvironment(environment);
        window.start(QStringLiteral(VANTREL_APP_EXECUTABLE), {});
        QVERIFY(window.waitForStarted());
        // A failing check returns from the test at once; the guard then still ends the program and
        // waits for it.
        const auto end = qScopeGuard([&window] {
            if (window.state() != QProcess::NotRunning) {
                window.kill();
                window.waitForFinished();
            }
        });

        QTRY_VERIFY_WITH_TIMEOUT(!processesWith(home, QStringLiteral("--watch")).isEmpty(), waitMs);
        // The boards there at the start count as flashed: the board comes once the first listing settled.
        QTest::qWait(2500);
        QVERIFY(home.plugInBoard(1));
        QTRY_VERIFY_WITH_TIMEOUT(!processesWith(home, QStringLiteral("upload")).isEmpty(), waitMs);
        QTest::qWait(1000);

        ::kill(pid_t(window.processId()), signalNumber);
        QVERIFY(window.waitForFinished(waitMs));
        if (signalNumber == SIGKILL) {
            QCOMPARE(window.exitStatus(), QProcess::CrashExit);
        } else {
            QCOMPARE(window.exitStatus(), QProcess::NormalExit);
            // Follows the shell's convention for an end by signal: SIGTERM is 15 and gives 143,
            // SIGINT gives 130 and SIGHUP 129.
            QCOMPARE(window.exitCode(), 128 + signalNumber);
        }
        // Polled, since the tools may need a moment longer than the window to end; what is still
        // running is named when the check fails.
        QTRY_VERIFY2_WITH_TIMEOUT(leftBehind(home).isEmpty(), qPrintable(leftBehind(home).join(u'\n')),
                                  10000);
        const QList<UploadRecord> written =
            recordedUploads(home.path() + QStringLiteral("/.local/share/Vantrel/Vantrel Firmware Uploader"));
        if (recorded) {
            QCOMPARE(written.size(), 1);
            QCOMPARE(written.first().outcome, UploadOutcome::Cancelled);
        } else {
            QVERIFY(written.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(WindowEndingTest)
#include "tst_WindowEnding.moc"
