#include "EnvironmentGuards.h"
#include "FakeHome.h"
#include "HostileNames.h"
#include "Transcript.h"
#include "core/ConsoleLog.h"
#include "core/ConsoleTranscript.h"
#include "exec/ShellQuoting.h"
#include "toolchain/DownloadFailure.h"
#include "toolchain/ShellLauncher.h"
#include "toolchain/ToolInstaller.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <memory>
#include <optional>

namespace {

// What the stand-in curl puts in the file it is asked for.
const QByteArray goodScript = "echo \"Installing to $BINDIR\"\n"
                              "printf '#!/bin/sh\\necho stand-in\\n' > \"$BINDIR/arduino-cli\"\n"
                              "chmod +x \"$BINDIR/arduino-cli\"\n"
                              "echo 'arduino-cli installed'\n";
// Served together with its own checksum, so that it passes the comparison and the test reaches its
// exit status 1.
const QByteArray failingScript = "echo 'unsupported platform' >&2\nexit 1\n";

// Gives lower-case hex, the form in which the mismatch message shows both sums.
QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// What a tool installer said, as its spies heard it.
struct ToolInstallerSignals
{
    explicit ToolInstallerSignals(const ToolInstaller& installer)
        : checkingStarted(&installer, &ToolInstaller::checkingStarted)
        , checked(&installer, &ToolInstaller::checked)
        , installationStarted(&installer, &ToolInstaller::installationStarted)
        , installationEnded(&installer, &ToolInstaller::installationEnded)
        , failed(&installer, &ToolInstaller::failed)
    {}

    // Greater than, not unequal: a tool found without being asked for adds an answer without a
    // start, 1 against 2, and must not read as a check under way.
    bool checking() const { return checkingStarted.count() > checked.count(); }
    bool installing() const { return installationStarted.count() > installationEnded.count(); }
    // After a successful installation the check starts before the end is announced, so there is no
    // gap in which both are false and a wait would stop too soon. It is also true before anything
    // has started, so the start must be signalled within the call that a test makes.
    bool settled() const { return !installing() && !checking(); }
    // What each check found, in order.
    QList<bool> presence() const
    {
        QList<bool> found;
        for (const QList<QVariant>& arguments : checked)
            found.append(arguments.first().toBool());
        return found;
    }
    QStringList failures() const
    {
        QStringList messages;
        for (const QList<QVariant>& arguments : failed)
            messages.append(arguments.first().toString());
        return messages;
    }

    QSignalSpy checkingStarted;
    QSignalSpy checked;
    QSignalSpy installationStarted;
    QSignalSpy installationEnded;
    QSignalSpy failed;
};

// One installation in its own world: a home folder with a hostile name, a temporary folder with
// one too, a stand-in curl first on PATH, and the scratch folder as working folder. Its console
// starts afresh when the installation says it starts, as the window's does.
struct InstallWorld
{
    explicit InstallWorld(const QString& shellPath = QString::fromLatin1(ToolCommands::defaultShellPath))
        : home(hostileFolderName())
        , tempFolder(scratch.path() + u'/' + hostileFolderName() + QStringLiteral(" tmp"))
        , curlFolder(scratch.path() + QStringLiteral("/stand-ins"))
        , curlArgumentsPath(scratch.path() + QStringLiteral("/curl-arguments"))
        , path("PATH", QFile::encodeName(curlFolder) + ':' + qgetenv("PATH"))
        , tmpdir("TMPDIR", QFile::encodeName(tempFolder))
        , currentFolder(scratch.path())
        , shell(console, shellPath)
    {
        QDir().mkpath(tempFolder);
        // A line from before the installation, which shows whether the console is cleared at the
        // right moment.
        transcript.setConsoleOutput(QStringLiteral("an earlier line\n"));
    }

    // Made apart from the world because the settings, such as the expected checksum, depend on
    // what the test serves. The spies connect before the lambda does, and both before the test can
    // start anything.
    ToolInstaller& makeInstaller(const InstallerSettings& settings)
    {
        installer.emplace(console, shell, settings);
        said.emplace(*installer);
        // Notes the console first and clears it second. Both happen inside the signal, so the
        // installation's first line must be written after the signal or it would be wiped too.
        QObject::connect(&*installer, &ToolInstaller::installationStarted, &transcript, [this] {
            transcriptsAtStart.append(transcript.consoleOutput());
            transcript.setConsoleOutput(QString());
        });
        return *installer;
    }

    // The stand-in curl records its arguments, then runs `scenario` with the -o file in $out.
    void writeCurl(const QString& scenario) const
    {
        // The loop walks through the arguments and takes the word after -o: for "-o /tmp/x" it
        // sets out to /tmp/x. The arg call applies to the first part alone, since the scenario is
        // joined on afterwards and may hold percent signs of its own.
        FakeHome::writeScript(
            curlFolder + QStringLiteral("/curl"),
            QStringLiteral("printf '%s\\n' \"$@\" > %1\n"
                           "out=\n"
                           "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=$2; shift; done\n")
                    .arg(shellQuoted(curlArgumentsPath)) +
                scenario);
    }

    // A curl that delivers `script`.
    void serve(const QByteArray& script) const
    {
        // The script goes through a file that cp copies, so its bytes arrive unchanged and its
        // checksum holds; pasted into the shell text it would need quoting.
        const QString source = scratch.path() + QStringLiteral("/served-install.sh");
        QFile file(source);
        // A short write counts as an error too. Ending the program here keeps a broken setup from
        // passing for a failure of the installer.
        if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
            qFatal("cannot write the served script");
        writeCurl(QStringLiteral("cp %1 \"$out\"").arg(shellQuoted(source)));
    }

    QStringList curlArguments() const
    {
        QFile file(curlArgumentsPath);
        // No file means that curl has not run; tests read the empty list that way.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // The recording ends in a line break, and without skipping empty parts that would count as
        // one more argument.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // The rows are written before a world exists, so they carry markers for the home folder and
    // the script's address, which are filled in here.
    QString expected(QString transcript) const
    {
        return transcript.replace(QStringLiteral("%HOME%"), home.path())
            .replace(QStringLiteral("%URL%"), InstallerSettings().installScriptUrl);
    }

    // Declared first, so it is destroyed last: the paths below lie inside this folder, and it is
    // also the working folder while the world lives.
    QTemporaryDir scratch;
    FakeHome home;
    QString tempFolder;
    QString curlFolder;
    QString curlArgumentsPath;
    ScopedEnvironmentVariable path;
    ScopedEnvironmentVariable tmpdir;
    ScopedCurrentFolder currentFolder;
    ConsoleTranscript transcript;
    ConsoleLog console{transcript};
    ShellLauncher shell;
    // Empty until makeInstaller. Declared after the console and the shell it uses and before its
    // spies, so it goes away after the spies and before the other two.
    std::optional<ToolInstaller> installer;
    std::optional<ToolInstallerSignals> said;
    // The console as each installation found it when it said it starts.
    QStringList transcriptsAtStart;
};

} // namespace

class ToolInstallerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The check asks whether anything stands at the tool's path, not whether it can be run, so an
    // empty file and a folder both count as present.
    void presenceCheck_data()
    {
        QTest::addColumn<QString>("setup"); // "none", "tool", "plain file", "folder"
        QTest::addColumn<bool>("present");
        QTest::newRow("missing") << "none" << false;
        QTest::newRow("executable") << "tool" << true;
        QTest::newRow("non-executable file counts") << "plain file" << true;
        QTest::newRow("folder counts") << "folder" << true;
    }

    void presenceCheck()
    {
        QFETCH(QString, setup);
        QFETCH(bool, present);
        const FakeHome home(hostileFolderName());
        if (setup == QStringLiteral("tool")) {
            home.writeTool(QStringLiteral("exit 0"));
        } else if (setup == QStringLiteral("plain file")) {
            QDir().mkpath(home.binPath());
            QFile file(home.toolPath());
            // Opening for writing is enough to create the empty file without execute permission.
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (setup == QStringLiteral("folder")) {
            // Creates a folder at the very path where the tool would be.
            QVERIFY(QDir().mkpath(home.toolPath()));
        }
        ConsoleTranscript transcript;
        ConsoleLog console(transcript);
        ShellLauncher shell(console);
        ToolInstaller installer(console, shell);
        const ToolInstallerSignals said(installer);

        installer.checkArduinoCliInstallation();
        // The answer comes from a worker: nothing of it is applied before the event loop runs.
        QVERIFY(said.checking());
        QCOMPARE(said.presence(), QList<bool>());
        QTRY_VERIFY_WITH_TIMEOUT(!said.checking(), 10000);
        QCOMPARE(said.presence(), QList<bool>{present});
        // A missing tool leaves the console empty; the answer is then given by the signal alone.
        QCOMPARE(maskTimestamps(transcript.consoleOutput()),
                 present ? QStringLiteral("[T] arduino-cli found at ") + home.toolPath() + u'\n' : QString());
    }

    // After a check that found nothing, the installer keeps looking at intervals of lookAgainMs
    // and reports the tool when it turns up.
    void aToolPutIntoBinIsFoundWithoutAnotherCheck()
    {
        const FakeHome home(hostileFolderName());
        ConsoleTranscript transcript;
        ConsoleLog console(transcript);
        ShellLauncher shell(console);
        ToolInstaller installer(console, shell);
        const ToolInstallerSignals said(installer);
        installer.checkArduinoCliInstallation();
        QTRY_COMPARE_WITH_TIMEOUT(said.presence(), QList<bool>{false}, 10000);

        // Put there by hand, as one does without a connection: it is found by itself, once.
        QTest::qWait(ToolInstaller::lookAgainMs + 200);
        // One interval has passed without a tool, and the look that found nothing must not be
        // reported a second time.
        QCOMPARE(said.presence(), QList<bool>{false});
        home.writeTool(QStringLiteral("exit 0"));
        QTRY_COMPARE_WITH_TIMEOUT(said.presence(), (QList<bool>{false, true}), 10000);
        // The repeated looks are not announced as checks: one start stands against two answers.
        QCOMPARE(said.checkingStarted.count(), 1);
        QCOMPARE(maskTimestamps(transcript.consoleOutput()),
                 QStringLiteral("[T] arduino-cli found at ") + home.toolPath() + u'\n');
        // Waits for two more intervals, so that a look going on after the find would show up as a
        // third answer.
        QTest::qWait(2 * ToolInstaller::lookAgainMs + 200);
        QCOMPARE(said.presence(), (QList<bool>{false, true}));
    }

    // The numbers are curl's exit statuses. 6 and 7 share one text, since both mean that no server
    // was reached, and 35 stands for the statuses without a text of their own.
    void aFailedDownloadSaysWhatItsStatusMeans_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        const QString offline =
            QStringLiteral("could not reach the download server: is this computer online?");
        QTest::newRow("host name not resolved") << 6 << offline;
        QTest::newRow("no connection") << 7 << offline;
        QTest::newRow("refused by the server") << 22 << "the download server refused the request";
        QTest::newRow("timed out") << 28 << "the download timed out";
        QTest::newRow("anything else") << 35 << "the install script could not be downloaded";
    }

    void aFailedDownloadSaysWhatItsStatusMeans()
    {
        QFETCH(int, status);
        QFETCH(QString, reason);
        QCOMPARE(DownloadFailure::reason(status), reason);
    }

    // Each expected transcript extends the one for the step before it, so a row shows by its
    // pieces how far the installation came. The scenario word tells the test what to prepare.
    void installation_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("errorMessage"); // empty: no alert
        QTest::addColumn<bool>("curlCalled");

        const QString opening = QStringLiteral("[T] Starting arduino-cli installation...\n"
                                               "[T] This may take a minute...\n");
        const QString download = opening + QStringLiteral("[T] Created ~/bin directory\n"
                                                          "[T] Downloading install script from %URL%\n");
        const QString verified = download + QStringLiteral("[T] Install script checksum verified\n"
                                                           "[T] Running install script...\n");

        // "Installing to ." shows that the script gets a dot as BINDIR and runs inside ~/bin, so
        // the folder's odd name is not passed to it.
        const QString installed =
            verified + QStringLiteral("Installing to .\n"
                                      "arduino-cli installed\n"
                                      "[T] ✓ Installation complete!\n"
                                      "[T] arduino-cli installed to %HOME%/bin/arduino-cli\n"
                                      "[T] arduino-cli found at %HOME%/bin/arduino-cli\n");

        QTest::newRow("success") << "success" << installed << "" << true;
        QTest::newRow("bin already there is no error") << "bin exists" << installed << "" << true;
        QTest::newRow("script exits 1")
            << "script fails" << verified + "unsupported platform\n[T] ✗ Installation failed\n"
            << "Installation failed with exit code 1" << true;
        // 22 is curl's status for an HTTP error when run with -f. It is printed in the console and
        // again in the alert, which adds its meaning and the way to install by hand.
        QTest::newRow("download exits 22")
            << "download fails"
            << download + "curl: (22) The requested URL returned error: 404\n"
                          "[T] Downloading the install script failed with exit code 22\n"
                          "[T] ✗ Installation failed\n"
            << "Installation failed with exit code 22: the download server refused the request.\n\nWithout a "
               "connection, put arduino-cli into ~/bin yourself: this window notices it there by itself."
            << true;
        // The good script is served but the sum of another text is expected. The script's own
        // lines are absent from the transcript, which shows that it was not run.
        QTest::newRow("checksum mismatch runs nothing")
            << "checksum mismatch"
            << download + "[T] Install script checksum mismatch: expected SHA-256 " +
                   sha256Of("something else") + ", got " + sha256Of(goodScript) +
                   "\n[T] ✗ Installation failed\n"
            << "Installation failed: the downloaded install script does not match its expected checksum"
            << true;
        // A plain file holds the name bin, so the folder cannot be made and the installation ends
        // before curl is called.
        QTest::newRow("a file where bin should be")
            << "bin is a file" << opening + "[T] Error creating directory: Not a directory\n"
            << "Failed to create ~/bin directory" << false;
    }

    // Prepares the world the scenario asks for, runs one installation, and then checks signals,
    // console, files and curl's arguments against the row.
    void installation()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, transcript);
        QFETCH(QString, errorMessage);
        QFETCH(bool, curlCalled);

        InstallWorld world;
        InstallerSettings settings;
        settings.installScriptSha256 = sha256Of(goodScript).toUpper(); // case must not matter
        if (scenario == QStringLiteral("success") || scenario == QStringLiteral("checksum mismatch")) {
            world.serve(goodScript);
        } else if (scenario == QStringLiteral("script fails")) {
            world.serve(failingScript);
            // The sum of the failing script itself; with the one set above, the run would end at
            // the checksum and not at the exit status.
            settings.installScriptSha256 = sha256Of(failingScript);
        } else if (scenario == QStringLiteral("download fails")) {
            world.writeCurl(
                QStringLiteral("echo 'curl: (22) The requested URL returned error: 404' >&2\nexit 22"));
        } else if (scenario == QStringLiteral("bin exists")) {
            // With something of the operator's in it, which must stay.
            QVERIFY(QDir().mkpath(world.home.binPath()));
            QFile keep(world.home.binPath() + QStringLiteral("/keep.txt"));
            QVERIFY(keep.open(QIODevice::WriteOnly));
            world.serve(goodScript);
        } else if (scenario == QStringLiteral("bin is a file")) {
            // Opening creates the file in the place where the folder should go.
            QFile blocker(world.home.binPath());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            world.serve(goodScript);
        }
        if (scenario == QStringLiteral("checksum mismatch"))
            settings.installScriptSha256 = sha256Of("something else");
        ToolInstaller& installer = world.makeInstaller(settings);
        const ToolInstallerSignals& said = *world.said;

        // Time from the success lines to the end of the progress display.
        QElapsedTimer sinceSuccess;
        // Stays empty unless the success line was seen before the end, so failing scenarios record
        // no time.
        std::optional<qint64> progressShownFor;
        bool checkingWhenProgressEnded = false;
        QList<bool> installingChanges;
        // Starts the clock the moment the success line reaches the console, while the progress
        // display is still on.
        connect(&world.transcript, &ConsoleTranscript::consoleOutputAppended, this, [&](const QString& tail) {
            if (tail.contains(QStringLiteral("✓ Installation complete!")))
                sinceSuccess.start();
        });
        connect(&installer, &ToolInstaller::installationStarted, this,
                [&] { installingChanges.append(true); });
        // Read inside the signal, because by the time the wait below is over the check has
        // finished and its state at this moment is lost.
        connect(&installer, &ToolInstaller::installationEnded, this, [&] {
            installingChanges.append(false);
            if (sinceSuccess.isValid()) {
                progressShownFor = sinceSuccess.elapsed();
                checkingWhenProgressEnded = said.checking();
            }
        });

        installer.installArduinoCli();
        // Covers the check after a success as well; waiting for the end of the installation alone
        // would miss its answer and its console line.
        QTRY_VERIFY_WITH_TIMEOUT(said.settled(), 20000);
        QVERIFY(!somethingRanFromAName(world.scratch.path()));
        QVERIFY(!somethingRanFromAName(world.home.scratchPath()));
        QCOMPARE(installingChanges, (QList<bool>{true, false}));
        // The earlier console goes before the installation's first line.
        QCOMPARE(world.transcriptsAtStart, QStringList{QStringLiteral("an earlier line\n")});

        QCOMPARE(maskTimestamps(world.transcript.consoleOutput()), world.expected(transcript));
        QCOMPARE(said.failures(), errorMessage.isEmpty() ? QStringList() : QStringList{errorMessage});
        const bool succeeded =
            scenario == QStringLiteral("success") || scenario == QStringLiteral("bin exists");
        // Only a successful installation is judged by a check, which finds the tool.
        QCOMPARE(said.presence(), succeeded ? QList<bool>{true} : QList<bool>());
        // For the mismatch this is the proof on disk: had the script run, the tool would be there.
        QCOMPARE(QFileInfo::exists(world.home.toolPath()), succeeded);
        if (succeeded) {
            QVERIFY(progressShownFor);
            // The re-check waits about a second: not before it (a coarse timer may fire 5% early),
            // and not much after, with room for a busy machine.
            QVERIFY2(*progressShownFor >= 950 && *progressShownFor <= 2500,
                     qPrintable(QString::number(*progressShownFor)));
            QVERIFY(checkingWhenProgressEnded);
        }
        if (scenario == QStringLiteral("bin exists"))
            QVERIFY(QFileInfo::exists(world.home.binPath() + QStringLiteral("/keep.txt")));

        const QStringList arguments = world.curlArguments();
        if (curlCalled) {
            // Eight words are six fixed ones, then -o and the file. A path split at a blank in the
            // folder's hostile name would raise the count.
            QCOMPARE(arguments.size(), 8);
            // "--proto =https" allows no other protocol, and the f in -fsSL turns an HTTP error
            // into a failing status instead of saving the error page as the script.
            QCOMPARE(arguments.first(6), (QStringList{"--proto", "=https", "--tlsv1.2", "-fsSL",
                                                      "--show-error", InstallerSettings().installScriptUrl}));
            QCOMPARE(arguments[6], QStringLiteral("-o"));
            // The download goes to the folder named by TMPDIR, which is why the check below for
            // left-over files looks there.
            QVERIFY2(arguments[7].startsWith(world.tempFolder + u'/'), qPrintable(arguments[7]));
        } else {
            QVERIFY(arguments.isEmpty());
        }
        // The downloaded script is gone, whatever happened.
        QCOMPARE(QDir(world.tempFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // Blocks the worker pool and shows that the installation then waits without creating the
    // folder, while the calling thread stays free; once the pool is released it runs to its normal
    // end.
    void binFolderIsCreatedOffTheWindowThread()
    {
        InstallWorld world;
        world.serve(goodScript);
        InstallerSettings settings;
        settings.installScriptSha256 = sha256Of(goodScript);
        ToolInstaller& installer = world.makeInstaller(settings);
        const ToolInstallerSignals& said = *world.said;

        // A pool with its only worker held stands for a home folder on a hung mount.
        QThreadPool* const pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        // With a single thread, the one blocking task is enough to keep the installer's work in
        // the queue.
        pool->setMaxThreadCount(1);
        QSemaphore held;
        QSemaphore release;
        pool->start([&] {
            held.release();
            release.acquire();
        });
        // Goes on only when the blocking task has the thread, since otherwise the installer's work
        // might be taken first.
        held.acquire();
        // Also runs when a check returns early; without it the worker would stay blocked and the
        // pool would keep its limit of 1 for later tests. After the normal release further down,
        // the second one just leaves a permit unused.
        const auto unblock = qScopeGuard([&] {
            release.release();
            pool->setMaxThreadCount(threads);
        });

        installer.installArduinoCli();
        // Gives the event loop time to act: a folder made on this thread would exist by now.
        QTest::qWait(100);
        QVERIFY(!QFileInfo::exists(world.home.binPath()));
        QCOMPARE(maskTimestamps(world.transcript.consoleOutput()),
                 QStringLiteral("[T] Starting arduino-cli installation...\n"
                                "[T] This may take a minute...\n"));
        QVERIFY(said.installing());

        release.release();
        QTRY_VERIFY_WITH_TIMEOUT(
            world.transcript.consoleOutput().contains(QStringLiteral("Created ~/bin directory")), 10000);
        QVERIFY(QFileInfo(world.home.binPath()).isDir());
        QTRY_VERIFY_WITH_TIMEOUT(said.settled(), 20000);
        QCOMPARE(said.presence(), QList<bool>{true});
        QCOMPARE(said.failures(), QStringList());
    }

    // Creating the folder needs no shell, so it succeeds; the download is the first step that
    // does, and its start error ends the installation without a check.
    void missingShellEndsTheInstallationAtTheDownload()
    {
        InstallWorld world(QStringLiteral("/nonexistent/bash"));
        // A working curl is in place, so the empty argument list below means that it was not
        // called, not that it was missing.
        world.serve(goodScript);
        InstallerSettings settings;
        settings.installScriptSha256 = sha256Of(goodScript);
        ToolInstaller& installer = world.makeInstaller(settings);
        const ToolInstallerSignals& said = *world.said;

        installer.installArduinoCli();
        QTRY_VERIFY_WITH_TIMEOUT(!said.installing(), 10000);

        const QString prefix = QStringLiteral("Installation failed: ");
        QCOMPARE(said.failures().size(), 1);
        const QString message = said.failures().first();
        QVERIFY(message.startsWith(prefix));
        // The error's wording comes from the system, so it is cut out of the alert and then
        // expected word for word in the console.
        const QString description = message.mid(prefix.size());
        QVERIFY(!description.isEmpty());
        QCOMPARE(maskTimestamps(world.transcript.consoleOutput()),
                 world.expected(QStringLiteral("[T] Starting arduino-cli installation...\n"
                                               "[T] This may take a minute...\n"
                                               "[T] Created ~/bin directory\n"
                                               "[T] Downloading install script from %URL%\n"
                                               "[T] Error running install script: ") +
                                description + u'\n'));
        QVERIFY(QFileInfo(world.home.binPath()).isDir());
        QVERIFY(world.curlArguments().isEmpty());
        // No script file may be left behind, even though the download did not get as far as curl.
        QCOMPARE(QDir(world.tempFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        QVERIFY(!said.checking());
        QCOMPARE(said.presence(), QList<bool>());
    }
};

QTEST_GUILESS_MAIN(ToolInstallerTest)
#include "tst_ToolInstaller.moc"
