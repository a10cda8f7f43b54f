/*
 * Runs CoreInstaller against a shell script posing as arduino-cli inside a fake home folder, and
 * compares the complete console transcript, the alert and the progress flag with what is expected.
 * Each test builds the same chain, WindowState, ConsoleLog, ShellLauncher and CoreInstaller,
 * starts an install or reinstall, and waits on the event loop until the installing flag drops. The
 * data rows choose an exit status for each of the three core commands, so one test body covers
 * success, tolerated failures and fatal ones. Two further tests take away the tool and then the
 * shell itself, which fail in different ways.
 */
#include "FakeHome.h"
#include "EnvironmentGuards.h"
#include "HostileNames.h"
#include "Transcript.h"
#include "core/ConsoleLog.h"
#include "core/WindowState.h"
#include "toolchain/ShellLauncher.h"
#include "toolchain/CoreInstaller.h"

#include <QTest>

namespace {

// The alert expected when the install command ran and exited with a failure. A step whose shell
// cannot start gives a different alert, checked in missingShellReportsEveryStepAndGoesOn().
const QString longFailure = QStringLiteral("Failed to install AVR core. Please try again or install manually "
                                           "using:\narduino-cli core install arduino:avr");

// A stand-in arduino-cli that shows how many words it got. Each core command answers on one stream
// only, so the order of a run's lines is fixed, and exits with the status given for it.
QString standInTool(int uninstallStatus, int updateStatus, int installStatus)
{
    // The word count is part of the pattern, so a command line that arrives as one quoted word
    // would read "1:core install arduino:avr", match nothing and end in exit 99. answer() always
    // exits, so the last two lines run only for a call that was not expected.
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

} // namespace

class CoreInstallerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pins the default locale, so that text formatted through QLocale does not change with the
    // machine running the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Each row gives the three exit statuses and the whole transcript they must lead to. Failures
    // of uninstall and index update are tolerated, so only the install status decides whether
    // there is an alert.
    void chains_data()
    {
        QTest::addColumn<bool>("reinstall");
        QTest::addColumn<int>("uninstallStatus");
        QTest::addColumn<int>("updateStatus");
        QTest::addColumn<int>("installStatus");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("errorMessage"); // empty: no alert

        // The banner message itself begins with a line break, which is why its timestamp stands
        // alone on the line above it.
        const QString installBanner = QStringLiteral("[T] \n=== Installing Arduino AVR Core ===\n"
                                                     "[T] Updating package index...\n");
        const QString updated = installBanner + QStringLiteral("arduino-cli(2) core update-index\n"
                                                               "[T] Index updated. Installing AVR core...\n"
                                                               "[T] This will take 1-2 minutes...\n");
        const QString installed = QStringLiteral("arduino-cli(3) core install arduino:avr\n"
                                                 "[T] ✓ AVR Core installation complete!\n"
                                                 "[T] You can now upload firmware to Arduino boards.\n");
        // A reinstall prints this first and then the full install transcript, its banner included,
        // because the second half of the chain is an ordinary installation.
        const QString reinstallBanner = QStringLiteral("[T] \n=== Reinstalling Arduino AVR Core ===\n"
                                                       "[T] Uninstalling old version...\n");
        const QString uninstalled = QStringLiteral("[T] Old version uninstalled\n");

        QTest::newRow("install") << false << 0 << 0 << 0 << updated + installed << "";
        QTest::newRow("install after a failed index update")
            << false << 0 << 1 << 0
            << installBanner +
                   "Error: index server unreachable\n"
                   "[T] Warning: Index update failed, trying installation anyway...\n" +
                   installed
            << "";
        QTest::newRow("install fails")
            << false << 0 << 0 << 1
            << updated + "Error: platform not found\n[T] ✗ AVR Core installation failed\n"
            << longFailure;
        QTest::newRow("reinstall") << true << 0 << 0 << 0
                                   << reinstallBanner + "arduino-cli(3) core uninstall arduino:avr\n" +
                                          uninstalled + updated + installed
                                   << "";
        // An uninstall that exits 1 still yields "Old version uninstalled": having no core to
        // remove does not count as an error.
        QTest::newRow("reinstall with nothing to uninstall")
            << true << 1 << 0 << 0
            << reinstallBanner + "Error: platform not installed\n" + uninstalled + updated + installed << "";
        // Statuses 2 and 7 show that any nonzero value is treated like 1. The index failure gives
        // only a warning, while the install failure gives the same alert as in "install fails".
        QTest::newRow("reinstall whose install fails")
            << true << 0 << 2 << 7
            << reinstallBanner + "arduino-cli(3) core uninstall arduino:avr\n" + uninstalled + installBanner +
                   "Error: index server unreachable\n"
                   "[T] Warning: Index update failed, trying installation anyway...\n"
                   "Error: platform not found\n[T] ✗ AVR Core installation failed\n"
            << longFailure;
    }

    void chains()
    {
        QFETCH(bool, reinstall);
        QFETCH(int, uninstallStatus);
        QFETCH(int, updateStatus);
        QFETCH(int, installStatus);
        QFETCH(QString, transcript);
        QFETCH(QString, errorMessage);

        // The working folder is an empty scratch folder, which is examined after the run, as is
        // the home's own scratch path, for signs that part of the hostile folder name was
        // executed.
        QTemporaryDir scratch;
        const ScopedCurrentFolder currentFolder(scratch.path());
        const FakeHome home(hostileFolderName());
        home.writeTool(standInTool(uninstallStatus, updateStatus, installStatus));
        // Each object takes a reference to one declared above it, so this order also makes them go
        // away in the reverse order, users first.
        WindowState state;
        ConsoleLog console(state);
        ShellLauncher shell(console);
        CoreInstaller installer(state, console, shell, RunLimits{});
        // Collects every change of the flag, because polling could miss a short drop between two
        // steps of the chain.
        QList<bool> flagChanges;
        connect(&state, &WindowState::isInstallingCoreChanged, this,
                [&] { flagChanges.append(state.isInstallingCore()); });

        reinstall ? installer.reinstallAvrCore() : installer.installAvrCore();
        // The flag must be up as soon as the call returns. Otherwise the wait below would succeed
        // at once, before a single command had run.
        QVERIFY(state.isInstallingCore());
        QTRY_VERIFY_WITH_TIMEOUT(!state.isInstallingCore(), 20000);
        QVERIFY(!somethingRanFromAName(scratch.path()));
        QVERIFY(!somethingRanFromAName(home.scratchPath()));

        QCOMPARE(maskTimestamps(state.consoleOutput()), transcript);
        QCOMPARE(state.showError(), !errorMessage.isEmpty());
        QCOMPARE(state.errorMessage(), errorMessage);
        // One flag covers the whole chain: raised once, lowered once at its very end.
        QCOMPARE(flagChanges, (QList<bool>{true, false}));
    }

    // Here bash starts but finds no arduino-cli, so each command fails with a status rather than a
    // start error: a warning for the index, the long alert for the install.
    void missingToolOnlyWarnsAtTheIndexAndFailsTheInstall()
    {
        QTemporaryDir scratch;
        const ScopedCurrentFolder currentFolder(scratch.path());
        const FakeHome home(hostileFolderName()); // nothing in ~/bin
        WindowState state;
        ConsoleLog console(state);
        ShellLauncher shell(console);
        CoreInstaller installer(state, console, shell, RunLimits{});

        installer.installAvrCore();
        QTRY_VERIFY_WITH_TIMEOUT(!state.isInstallingCore(), 20000);
        QVERIFY(!somethingRanFromAName(scratch.path()));

        const QString shown = maskTimestamps(state.consoleOutput());
        // Only the installer's own lines are checked, since the shell's wording for a missing
        // command appears between them.
        QVERIFY2(shown.contains(
                     QStringLiteral("[T] Warning: Index update failed, trying installation anyway...\n")),
                 qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("[T] ✗ AVR Core installation failed\n")), qPrintable(shown));
        QVERIFY(state.showError());
        QCOMPARE(state.errorMessage(), longFailure);
    }

    // The tool is present and would succeed, so the failure can come only from the shell path. No
    // step can start, yet the chain runs through uninstall, index and install to its end.
    void missingShellReportsEveryStepAndGoesOn()
    {
        const FakeHome home;
        home.writeTool(standInTool(0, 0, 0));
        WindowState state;
        ConsoleLog console(state);
        ShellLauncher shell(console, QStringLiteral("/nonexistent/bash"));
        CoreInstaller installer(state, console, shell, RunLimits{});

        installer.reinstallAvrCore();
        QTRY_VERIFY_WITH_TIMEOUT(!state.isInstallingCore(), 10000);

        const QString prefix = QStringLiteral("Installation failed: ");
        QVERIFY(state.showError());
        QVERIFY(state.errorMessage().startsWith(prefix));
        // The system's description of the start failure is taken from the alert instead of being
        // spelled out. The single arg() below puts it in all three %1 places, so every step must
        // report the same reason.
        const QString d = state.errorMessage().mid(prefix.size());
        QVERIFY(!d.isEmpty());
        QCOMPARE(maskTimestamps(state.consoleOutput()),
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

// Supplies a main() with an event loop but no GUI. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(CoreInstallerTest)
#include "tst_CoreInstaller.moc"
