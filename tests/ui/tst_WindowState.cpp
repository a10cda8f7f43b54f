/*
 * Checks the state object behind the window without showing one: its starting values, which
 * setters announce a change, and how error and console texts build up. Signal spies are attached
 * before the setters run, so their counts cover every change made in the test. It also checks how
 * ArduinoBoard values compare, since equality and hashing decide what a set of boards holds.
 */
#include "core/ArduinoBoard.h"
#include "ui/WindowState.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

class WindowStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsWithInitialValues()
    {
        const WindowState state;
        QVERIFY(!state.hexDirectory());
        QVERIFY(state.hexFiles().isEmpty());
        QVERIFY(!state.selectedHexFile());
        QVERIFY(state.consoleOutput().isEmpty());
        QVERIFY(state.errorMessage().isEmpty());
        // The one flag here that starts out true; the eight in the loop below start false.
        QVERIFY(state.isCheckingInstallation());
        for (const bool flag :
             {state.isDetecting(), state.isUploading(), state.showError(), state.arduinoCliInstalled(),
              state.isInstalling(), state.showCoreInstallAlert(), state.isInstallingCore(),
              state.showArchitectureError()})
            QVERIFY(!flag);
    }

    void boardsFromTheSameLineDifferByIdOnly()
    {
        const ArduinoBoard first = ArduinoBoard::make(QStringLiteral("/dev/ttyACM0"), QStringLiteral("Mega"));
        const ArduinoBoard second =
            ArduinoBoard::make(QStringLiteral("/dev/ttyACM0"), QStringLiteral("Mega"));
        QVERIFY(!first.id.isNull());
        QVERIFY(first != second);
        QCOMPARE(first, first);

        // The copy keeps the id, so this shows that equality looks at the name as well and not at
        // the id alone.
        ArduinoBoard renamed = first;
        renamed.name = QStringLiteral("Uno");
        QVERIFY(renamed != first);

        // The repeated first collapses into one entry, while second stays apart although its port
        // and name are the same.
        const QSet<ArduinoBoard> boards{first, second, first};
        QCOMPARE(boards.size(), 2);
    }

    void announcesChangesOnlyWhenAValueChanges()
    {
        WindowState state;
        QSignalSpy uploading(&state, &WindowState::isUploadingChanged);
        QSignalSpy folder(&state, &WindowState::hexDirectoryChanged);

        state.setIsUploading(true);
        state.setIsUploading(true);
        QCOMPARE(uploading.count(), 1);

        state.setHexDirectory(QStringLiteral("/firmware"));
        state.setHexDirectory(QStringLiteral("/firmware"));
        // Clearing the folder counts as a change, so the total is two: one for setting it, none
        // for the repeat, one for clearing.
        state.setHexDirectory(std::nullopt);
        QCOMPARE(folder.count(), 2);
    }

    void anErrorRaisedWhileTheAlertIsShownJoinsIt()
    {
        WindowState state;
        state.raiseError(QStringLiteral("first"));
        QVERIFY(state.showError());
        QCOMPARE(state.errorMessage(), QStringLiteral("first"));
        // While showError is true, each new text is added after a blank line, so no earlier
        // message is lost.
        state.raiseError(QStringLiteral("second"));
        state.raiseError(QStringLiteral("third"));
        QCOMPARE(state.errorMessage(), QStringLiteral("first\n\nsecond\n\nthird"));

        // Once the operator has closed it, the next error stands alone.
        state.setShowError(false);
        state.raiseError(QStringLiteral("fourth"));
        QCOMPARE(state.errorMessage(), QStringLiteral("fourth"));
    }

    void consoleAppendsAndReplacementsAreAnnouncedApart()
    {
        WindowState state;
        QSignalSpy changed(&state, &WindowState::consoleOutputChanged);
        QSignalSpy appended(&state, &WindowState::consoleOutputAppended);
        QSignalSpy replaced(&state, &WindowState::consoleOutputReplaced);

        state.appendConsoleOutput(QStringLiteral("one\n"));
        state.appendConsoleOutput(QString());
        state.appendConsoleOutput(QStringLiteral("two\n"));
        QCOMPARE(state.consoleOutput(), QStringLiteral("one\ntwo\n"));
        // The empty append announces nothing, which leaves two signals from three calls. Each
        // carries only the added piece, not the whole text.
        QCOMPARE(appended.count(), 2);
        QCOMPARE(appended.at(1).at(0).toString(), QStringLiteral("two\n"));

        state.setConsoleOutput(QString());
        QVERIFY(state.consoleOutput().isEmpty());
        QCOMPARE(replaced.count(), 1);
        // The general signal goes out with both kinds of change: two appends and one replacement.
        QCOMPARE(changed.count(), 3);
    }
};

// Starts a QCoreApplication only, which is enough because no widget is created here.
QTEST_GUILESS_MAIN(WindowStateTest)
#include "tst_WindowState.moc"
