#include "EnvironmentGuards.h"
#include "FakeHome.h"
#include "HostileNames.h"
#include "Transcript.h"
#include "core/ConsoleLog.h"
#include "core/ConsoleTranscript.h"
#include "toolchain/CoreInstaller.h"
#include "toolchain/ShellLauncher.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The alert for an install command that ran and exited non-zero, or whose tool is absent. It names
// no status, unlike the "Installation failed: " alert that a shell which cannot start leads to.
const QString longFailure = QStringLiteral("Failed to install AVR core. Please try again or install manually "
                                           "using:\narduino-cli core install arduino:avr");

// A stand-in arduino-cli that shows how many words it got. Each core command answers on one stream
// only, so the order of a run's lines is fixed, and exits with the status given for it.
QString standInTool(int uninstallStatus, int updateStatus, int installStatus)
{
    // The case label joins the word count and the words, so a command line passed as one quoted
    // word would read "1:core install arduino:avr" and fall through to exit 99. The three arg
    // calls fill the lowest marker left, so their order must stay uninstall, update, install. With
    // statuses 0, 1, 0 the update prints "Error: index server unreachable" on stderr and exits 1,
    // while the other two echo their words on stdout.
    return QStringLiteral(R"(words=$#; line="$*"
answer() {
    if [ "$1" -eq 0 ]; then echo "arduino-cli($words) $line"; else echo "Error: $2" >&2; fi
    exit "$1"
}
case "$words:$line" in
"3:core uninstall arduino:avr") answer %1 'platform not installed' ;;
"2:core update-index") answer %2 'index server unreachable' ;;
"3:core install arduino:avr") answer %3 'platform not found' ;;
esac
echo "unexpected: $line" >&2
exit 99)")
        .arg(uninstallStatus)
        .arg(updateStatus)
        .arg(installStatus);
}

// What a core installer said, as its spies heard it.
struct CoreInstallerSignals
{
    // The spies record from here on, so this must be built before the chain starts, or the rise of
    // the flag is missed.
    explicit CoreInstallerSignals(const CoreInstaller& installer)
        : installingChanged(&installer, &CoreInstaller::installingChanged)
        , failed(&installer, &CoreInstaller::failed)
        , finished(&installer, &CoreInstaller::finished)
    {}

    bool installing() const
    {
        // The last flag heard, and false while none has been heard. Waiting for this to become
        // false therefore proves something only if the start has already raised the flag.
        return !installingChanged.isEmpty() && installingChanged.last().first().toBool();
    }
    QList<bool> installingChanges() const
    {
        // Keeps repeats too: a flag that dropped between two steps would show as true, false,
        // true, false.
        QList<bool> changes;
        for (const QList<QVariant>& arguments : installingChanged)
            changes.append(arguments.first().toBool());
        return changes;
    }
    QStringList failures() const
    {
        QStringList messages;
        for (const QList<QVariant>& arguments : failed)
            messages.append(arguments.first().toString());
        return messages;
    }
    QList<CoreInstaller::Outcome> outcomes() const
    {
        // A chain that reported its end twice gives two entries here and fails the comparison with
        // a list of one.
        QList<CoreInstaller::Outcome> ends;
        for (const QList<QVariant>& arguments : finished)
            ends.append(arguments.first().value<CoreInstaller::Outcome>());
        return ends;
    }

    QSignalSpy installingChanged;
    QSignalSpy failed;
    QSignalSpy finished;
};

// Each failure message the installer raised, in order; none when `message` is empty.
QStringList alertOf(const QString& message)
{
    return message.isEmpty() ? QStringList() : QStringList{message};
}

} // namespace

// Has no fields: each test function builds its own home folder, console and installer, so no
// transcript or signal count carries over from one row to the next.
class CoreInstallerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pins the number format, so that a text such as "0.3 s" does not turn into "0,3 s" on a
    // machine with other settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The expected transcripts are put together from shared pieces in the order of the steps, so a
    // changed console line needs changing in one place for the rows that contain it.
    void chains_data()
    {
        QTest::addColumn<bool>("reinstall");
        QTest::addColumn<int>("uninstallStatus");
        QTest::addColumn<int>("updateStatus");
        QTest::addColumn<int>("installStatus");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("errorMessage"); // empty: no alert
        QTest::addColumn<CoreInstaller::Outcome>("outcome");

        // The heading's text begins with a line break, which is why its time mark stands alone on
        // the line before it. "[T]" is what maskTimestamps leaves in place of the time.
        const QString installBanner = QStringLiteral("[T] \n=== Installing Arduino AVR Core ===\n"
                                                     "[T] Updating package index...\n");
        const QString updated = installBanner + QStringLiteral("arduino-cli(2) core update-index\n"
                                                               "[T] Index updated. Installing AVR core...\n"
                                                               "[T] This will take 1-2 minutes...\n");
        const QString installed = QStringLiteral("arduino-cli(3) core install arduino:avr\n"
                                                 "[T] ✓ AVR Core installation complete!\n"
                                                 "[T] You can now upload firmware to Arduino boards.\n");
        const QString reinstallBanner = QStringLiteral("[T] \n=== Reinstalling Arduino AVR Core ===\n"
                                                       "[T] Uninstalling old version...\n");
        // Expected even when the uninstall exits 1, as the row with nothing to uninstall shows: a
        // core that was not there is as good as removed.
        const QString uninstalled = QStringLiteral("[T] Old version uninstalled\n");

        QTest::newRow("install") << false << 0 << 0 << 0 << updated + installed << ""
                                 << CoreInstaller::Outcome::Installed;
        // The update's status 1 replaces the two "Index updated" lines with a warning, and the
        // install that follows still decides the outcome, so there is no alert.
        QTest::newRow("install after a failed index update")
            << false << 0 << 1 << 0
            << installBanner +
                   "Error: index server unreachable\n"
                   "[T] Warning: Index update failed, trying installation anyway...\n" +
                   installed
            << "" << CoreInstaller::Outcome::Installed;
        QTest::newRow("install fails")
            << false << 0 << 0 << 1
            << updated + "Error: platform not found\n[T] ✗ AVR Core installation failed\n"
            << longFailure << CoreInstaller::Outcome::Failed;
        QTest::newRow("reinstall") << true << 0 << 0 << 0
                                   << reinstallBanner + "arduino-cli(3) core uninstall arduino:avr\n" +
                                          uninstalled + updated + installed
                                   << "" << CoreInstaller::Outcome::Installed;
        QTest::newRow("reinstall with nothing to uninstall")
            << true << 1 << 0 << 0
            << reinstallBanner + "Error: platform not installed\n" + uninstalled + updated + installed << ""
            << CoreInstaller::Outcome::Installed;
        // Statuses 2 and 7 rather than 1: any non-zero status counts as failure, and the 7 shows
        // up neither in the console nor in the alert.
        QTest::newRow("reinstall whose install fails")
            << true << 0 << 2 << 7
            << reinstallBanner + "arduino-cli(3) core uninstall arduino:avr\n" + uninstalled + installBanner +
                   "Error: index server unreachable\n"
                   "[T] Warning: Index update failed, trying installation anyway...\n"
                   "Error: platform not found\n[T] ✗ AVR Core installation failed\n"
            << longFailure << CoreInstaller::Outcome::Failed;
    }

    void chains()
    {
        QFETCH(bool, reinstall);
        QFETCH(int, uninstallStatus);
        QFETCH(int, updateStatus);
        QFETCH(int, installStatus);
        QFETCH(QString, transcript);
        QFETCH(QString, errorMessage);
        QFETCH(CoreInstaller::Outcome, outcome);

        QTemporaryDir scratch;
        // The working folder is a scratch folder, which is searched afterwards for traces of a
        // command that a shell ran out of the home folder's name.
        const ScopedCurrentFolder currentFolder(scratch.path());
        const FakeHome home(hostileFolderName());
        home.writeTool(standInTool(uninstallStatus, updateStatus, installStatus));
        ConsoleTranscript transcriptShown;
        ConsoleLog console(transcriptShown);
        ShellLauncher shell(console);
        CoreInstaller installer(console, shell, RunLimits{});
        const CoreInstallerSignals said(installer);

        reinstall ? installer.reinstallAvrCore() : installer.installAvrCore();
        // The flag must rise within the call itself, before the event loop has run. Otherwise the
        // wait below would see no flag yet and end at once.
        QVERIFY(said.installing());
        QTRY_VERIFY_WITH_TIMEOUT(!said.installing(), 20000);
        QVERIFY(!somethingRanFromAName(scratch.path()));
        QVERIFY(!somethingRanFromAName(home.scratchPath()));

        QCOMPARE(maskTimestamps(transcriptShown.consoleOutput()), transcript);
        QCOMPARE(said.failures(), alertOf(errorMessage));
        // One flag covers the whole chain: raised once, lowered once at its very end.
        QCOMPARE(said.installingChanges(), (QList<bool>{true, false}));
        // Compared as a list, so it fails on a missing end as well as on a second one.
        QCOMPARE(said.outcomes(), QList<CoreInstaller::Outcome>{outcome});
        QVERIFY(!installer.isInstalling());
    }

    // Both rows break off at the same step and differ in who ends it: the test's cancel, which
    // raises no alert, or the silence limit, which does.
    void anEarlyEndStopsTheWholeChain_data()
    {
        QTest::addColumn<bool>("cancel"); // else the step prints nothing for longer than it may
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("errorMessage"); // empty: no alert
        QTest::addColumn<CoreInstaller::Outcome>("outcome");

        QTest::newRow("cancelled") << true << "✗ AVR Core installation cancelled"
                                   << "" << CoreInstaller::Outcome::Cancelled;
        // The "0.3 s" is the 300 ms limit set in the test function; the two must change together.
        QTest::newRow("timed out") << false << "✗ AVR Core installation timed out"
                                   << "Installing the AVR core was stopped: arduino-cli printed nothing for "
                                      "0.3 s. Check the network connection and try again."
                                   << CoreInstaller::Outcome::TimedOut;
    }

    // The tool answers the uninstall with status 99, which the chain passes over, then prints one
    // line in the index update and stalls. Through exec the sleep takes the place of the script's
    // shell instead of running as its child.
    void anEarlyEndStopsTheWholeChain()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, ending);
        QFETCH(QString, errorMessage);
        QFETCH(CoreInstaller::Outcome, outcome);

        QTemporaryDir scratch;
        const ScopedCurrentFolder currentFolder(scratch.path());
        const FakeHome home(hostileFolderName());
        // The index update stalls; any later step would show in the transcript.
        home.writeTool(
            QStringLiteral("[ \"$2\" = update-index ] && { echo 'Downloading index'; exec sleep 1000; }\n"
                           "echo \"unexpected: $*\" >&2\n"
                           "exit 99"));
        ConsoleTranscript transcript;
        ConsoleLog console(transcript);
        ShellLauncher shell(console);
        RunLimits limits;
        // The cancelled row keeps the default limits, so that the 300 ms cannot end the run before
        // the cancel does.
        if (!cancel)
            limits.silence = std::chrono::milliseconds(300);
        CoreInstaller installer(console, shell, limits);
        const CoreInstallerSignals said(installer);

        installer.reinstallAvrCore();
        // Waits for the stalled step's own output, so that the cancel hits the index update and
        // not the uninstall before it.
        QTRY_VERIFY_WITH_TIMEOUT(transcript.consoleOutput().contains(QStringLiteral("Downloading index")),
                                 20000);
        if (cancel)
            installer.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!said.installing(), 20000);
        QVERIFY(!somethingRanFromAName(scratch.path()));

        // The ending is the last line: neither the warning about a failed update nor an install
        // attempt may follow it.
        QCOMPARE(maskTimestamps(transcript.consoleOutput()),
                 QStringLiteral("[T] \n=== Reinstalling Arduino AVR Core ===\n"
                                "[T] Uninstalling old version...\n"
                                "unexpected: core uninstall arduino:avr\n"
                                "[T] Old version uninstalled\n"
                                "[T] \n=== Installing Arduino AVR Core ===\n"
                                "[T] Updating package index...\n"
                                "Downloading index\n"
                                "[T] %1\n")
                     .arg(ending));
        QCOMPARE(said.failures(), alertOf(errorMessage));
        QCOMPARE(said.installingChanges(), (QList<bool>{true, false}));
        QCOMPARE(said.outcomes(), QList<CoreInstaller::Outcome>{outcome});
        // Nothing is left to cancel, and cancelling again changes nothing.
        installer.cancel();
        // Runs the event loop a little longer, so that a second end delivered late would be
        // counted below.
        QTest::qWait(100);
        QCOMPARE(said.outcomes().size(), 1);
    }

    // The shell starts but finds no tool, so both steps end with a failing status: the update's is
    // a warning, the install's raises the alert.
    void missingToolOnlyWarnsAtTheIndexAndFailsTheInstall()
    {
        QTemporaryDir scratch;
        const ScopedCurrentFolder currentFolder(scratch.path());
        const FakeHome home(hostileFolderName()); // nothing in ~/bin
        ConsoleTranscript transcript;
        ConsoleLog console(transcript);
        ShellLauncher shell(console);
        CoreInstaller installer(console, shell, RunLimits{});
        const CoreInstallerSignals said(installer);

        installer.installAvrCore();
        QTRY_VERIFY_WITH_TIMEOUT(!said.installing(), 20000);
        QVERIFY(!somethingRanFromAName(scratch.path()));

        // The shell's own words about the missing command also land in the console and may differ
        // between systems, so the text is searched for known lines instead of being compared
        // whole.
        const QString shown = maskTimestamps(transcript.consoleOutput());
        QVERIFY2(shown.contains(
                     QStringLiteral("[T] Warning: Index update failed, trying installation anyway...\n")),
                 qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("[T] ✗ AVR Core installation failed\n")), qPrintable(shown));
        QCOMPARE(said.failures(), QStringList{longFailure});
    }

    // Here no process starts at all, so the tool in the home folder is not reached. The first two
    // steps report the start error and go on; the install's error ends the chain with the one
    // alert.
    void missingShellReportsEveryStepAndGoesOn()
    {
        const FakeHome home;
        home.writeTool(standInTool(0, 0, 0));
        ConsoleTranscript transcript;
        ConsoleLog console(transcript);
        ShellLauncher shell(console, QStringLiteral("/nonexistent/bash"));
        CoreInstaller installer(console, shell, RunLimits{});
        const CoreInstallerSignals said(installer);

        installer.reinstallAvrCore();
        QTRY_VERIFY_WITH_TIMEOUT(!said.installing(), 10000);

        const QString prefix = QStringLiteral("Installation failed: ");
        QCOMPARE(said.failures().size(), 1);
        const QString message = said.failures().first();
        QVERIFY(message.startsWith(prefix));
        // The system's wording of the error is taken from the alert and then expected in the
        // console. One arg call fills all three %1 places, so the steps must report the same text.
        const QString d = message.mid(prefix.size());
        QVERIFY(!d.isEmpty());
        QCOMPARE(maskTimestamps(transcript.consoleOutput()),
                 QStringLiteral("[T] \n=== Reinstalling Arduino AVR Core ===\n"
                                "[T] Uninstalling old version...\n"
                                "[T] Error uninstalling: %1\n"
                                "[T] Trying fresh installation anyway...\n"
                                "[T] \n=== Installing Arduino AVR Core ===\n"
                                "[T] Updating package index...\n"
                                "[T] Error updating index: %1\n"
                                "[T] Trying installation anyway...\n"
                                "[T] Error installing AVR core: %1\n")
                     .arg(d));
    }
};

QTEST_GUILESS_MAIN(CoreInstallerTest)
#include "tst_CoreInstaller.moc"
