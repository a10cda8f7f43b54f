/*
 * Checks the value type ArduinoBoard and the WindowState that holds the window's data. Each test
 * builds its own state, calls setters and reads back both the values and the signals, with spies
 * connected before the calls they are to count. The central rule is that the ticked boards and the
 * selected board are two views of one choice, which has to stay consistent whichever of them, or
 * the list of boards, is changed.
 */
#include "core/ArduinoBoard.h"
#include "core/WindowState.h"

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
        QVERIFY(state.detectedBoards().isEmpty());
        QVERIFY(!state.selectedBoard());
        QVERIFY(state.consoleOutput().isEmpty());
        QVERIFY(state.errorMessage().isEmpty());
        // The one flag that starts out true; the loop below covers the flags that start out false.
        QVERIFY(state.isCheckingInstallation());
        for (const bool flag : {state.isDetecting(), state.isUploading(), state.showError(),
                                state.arduinoCliInstalled(), state.isInstalling(), state.showCoreInstallAlert(),
                                state.isInstallingCore(), state.showArchitectureError()})
            QVERIFY(!flag);
    }

    void boardsFromTheSameLineDifferByIdOnly()
    {
        // Same port and same name, yet make() gives each board an id of its own, which is what
        // keeps the two apart.
        const ArduinoBoard first = ArduinoBoard::make(QStringLiteral("/dev/ttyACM0"), QStringLiteral("Mega"));
        const ArduinoBoard second = ArduinoBoard::make(QStringLiteral("/dev/ttyACM0"), QStringLiteral("Mega"));
        QVERIFY(!first.id.isNull());
        QVERIFY(first != second);
        QCOMPARE(first, first);

        // The copy keeps the id, so this shows that equality looks at the description as well as
        // the id.
        ArduinoBoard renamed = first;
        renamed.name = QStringLiteral("Uno");
        QVERIFY(renamed != first);

        // The repeated board collapses into one entry, which needs a hash that agrees with
        // operator==.
        const QSet<ArduinoBoard> boards{first, second, first};
        QCOMPARE(boards.size(), 2);
    }

    void announcesChangesOnlyWhenAValueChanges()
    {
        WindowState state;
        QSignalSpy uploading(&state, &WindowState::isUploadingChanged);
        QSignalSpy selected(&state, &WindowState::selectedBoardChanged);

        state.setIsUploading(true);
        state.setIsUploading(true);
        QCOMPARE(uploading.count(), 1);

        const ArduinoBoard board = ArduinoBoard::make(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("Clone"));
        // The first call and the reset to none are changes, the repeated board is not, which makes
        // two signals.
        state.setSelectedBoard(board);
        state.setSelectedBoard(board);
        state.setSelectedBoard(std::nullopt);
        QCOMPARE(selected.count(), 2);
    }

    void tickedBoardsAndTheSelectedBoardAgree()
    {
        WindowState state;
        const ArduinoBoard first = ArduinoBoard::make(QStringLiteral("/dev/ttyACM0"), QStringLiteral("Mega"));
        const ArduinoBoard second = ArduinoBoard::make(QStringLiteral("/dev/ttyACM1"), QStringLiteral("Mega"));
        const ArduinoBoard unlisted = ArduinoBoard::make(QStringLiteral("/dev/ttyACM9"), QStringLiteral("Mega"));
        state.setDetectedBoards({first, second});

        // One ticked board is the selected board; two are no single choice; unlisted ids are left out.
        state.setTickedBoardIds({second.id, unlisted.id});
        QCOMPARE(state.selectedBoard(), std::optional(second));
        state.setTickedBoardIds({second.id, first.id});
        // The ids went in as second, first and come back in the order of the detected list.
        QCOMPARE(state.tickedBoardIds(), (QList<QUuid>{first.id, second.id}));
        QCOMPARE(state.tickedBoards(), (QList<ArduinoBoard>{first, second}));
        QCOMPARE(state.selectedBoard(), std::nullopt);

        // Selecting ticks that board alone; selecting none unticks it.
        state.setSelectedBoard(first);
        // Both boards were ticked before, so selecting one has to untick the other.
        QCOMPARE(state.tickedBoardIds(), QList<QUuid>{first.id});
        state.setSelectedBoard(std::nullopt);
        QVERIFY(state.tickedBoardIds().isEmpty());

        // A board described anew under its id stays ticked and selected, in its new description; a
        // board no longer listed is neither.
        state.setSelectedBoard(first);
        ArduinoBoard renamed = first;
        renamed.name = QStringLiteral("Arduino Mega or Mega 2560");
        state.setDetectedBoards({renamed, second});
        QCOMPARE(state.selectedBoard(), std::optional(renamed));
        // The selection does not move on to the remaining board when the selected one disappears.
        state.setDetectedBoards({second});
        QVERIFY(state.tickedBoardIds().isEmpty());
        QCOMPARE(state.selectedBoard(), std::nullopt);
    }

    void consoleAppendsAndReplacementsAreAnnouncedApart()
    {
        WindowState state;
        // This signal accompanies both kinds of change, while the two below tell them apart.
        QSignalSpy changed(&state, &WindowState::consoleOutputChanged);
        QSignalSpy appended(&state, &WindowState::consoleOutputAppended);
        QSignalSpy replaced(&state, &WindowState::consoleOutputReplaced);

        state.appendConsoleOutput(QStringLiteral("one\n"));
        // An empty append changes nothing, so it must not be announced.
        state.appendConsoleOutput(QString());
        state.appendConsoleOutput(QStringLiteral("two\n"));
        QCOMPARE(state.consoleOutput(), QStringLiteral("one\ntwo\n"));
        QCOMPARE(appended.count(), 2);
        // The signal carries just the added piece, not the whole transcript.
        QCOMPARE(appended.at(1).at(0).toString(), QStringLiteral("two\n"));

        state.setConsoleOutput(QString());
        QVERIFY(state.consoleOutput().isEmpty());
        QCOMPARE(replaced.count(), 1);
        // Two appends that added text and one replacement.
        QCOMPARE(changed.count(), 3);
    }
};

QTEST_GUILESS_MAIN(WindowStateTest)
#include "tst_WindowState.moc"
