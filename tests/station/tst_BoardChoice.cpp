/*
 * Replays short stories at a desk against a BoardChoice: boards listed, plugged in, pulled out,
 * detected, ticked and flashed. Each row gives the boards remembered from before, the steps as
 * strings, and the boards that should end up ticked and remembered. A Desk plays the steps in
 * order and keeps the list of boards present, which it hands to the choice with each event. Boards
 * are named by a letter and built anew whenever a step names them, so the same letter has to give
 * the same board.
 */
#include "station/BoardChoice.h"

#include <QTest>

namespace {

// Boards A to D: one USB serial port and serial number each, and an id of their own.
WatchedBoard boardNamed(const QString& name)
{
    // A is 0, so board C gets /dev/ttyACM2 and the serial number SN-C.
    const int number = name.front().unicode() - u'A';
    const QString port = QStringLiteral("/dev/ttyACM%1").arg(number);
    // A version 5 UUID is computed from the name, so each call gives a letter the same id. With
    // random ids, a board built for a later step would not match the one already present.
    const QUuid id = QUuid::createUuidV5(QUuid(), name);
    return WatchedBoard{ArduinoBoard{id, port, QStringLiteral("Arduino Mega")},
                        BoardIdentity{port, QStringLiteral("SN-") + name},
                        {},
                        {}};
}

// Keeps the order of the names, which counts when the result is compared with what the choice
// would remember.
QList<BoardIdentity> identitiesOf(const QStringList& names)
{
    QList<BoardIdentity> identities;
    for (const QString& name : names)
        identities.append(boardNamed(name).identity);
    return identities;
}

// Plays the steps of one row against a choice, as the station feeds it: "present A B" (the watch's first
// listing so far), "settle", "plug C", "unplug A", "detect A B" (a listing found those), "tick A",
// "batch A !B ~C" (a batch ended: A flashed, B failed, C cancelled).
struct Desk
{
    BoardChoice choice;
    // In order of arrival, not of port: "present B" and then "present A" gives B, A. ticked()
    // returns its names in this order.
    QList<WatchedBoard> present;

    void play(const QString& step)
    {
        QStringList words = step.split(u' ', Qt::SkipEmptyParts);
        // A step needs at least its verb; takeFirst() must not be called on an empty list.
        const QString verb = words.takeFirst();
        QList<WatchedBoard> named;
        // Drops the mark of a batch result, so "!B" and "~B" both name board B.
        for (const QString& name : words)
            named.append(boardNamed(name.front().isLetter() ? name : name.mid(1)));
        if (verb == u"present") {
            // The listing grows from step to step: "present A", "present B" reports A first and
            // then A and B.
            for (const WatchedBoard& board : named) {
                if (!present.contains(board))
                    present.append(board);
            }
            choice.boardsChanged(present);
        } else if (verb == u"settle") {
            choice.firstListingSettled(present);
        } else if (verb == u"plug") {
            present.append(named);
            // The new list is reported twice, first without saying what is new and then naming the
            // boards that came. For "plug B" beside A that is (A B), then (A B) with B as new.
            choice.boardsChanged(present);
            choice.boardsChanged(present, named);
        } else if (verb == u"unplug") {
            // The board leaves the list before the choice is told, so the choice sees the desk
            // without it.
            present.removeIf([&named](const WatchedBoard& board) { return named.contains(board); });
            choice.boardsChanged(present);
        } else if (verb == u"detect") {
            choice.detectionStarted();
            QList<ArduinoBoard> found;
            for (const WatchedBoard& board : named) {
                found.append(board.board);
                // A detection adds the boards it found but removes none: "detect A" with A and B
                // present finds one board while the list still shows two.
                if (!present.contains(board))
                    present.append(board);
            }
            choice.detected(found, present);
        } else if (verb == u"tick") {
            QList<QUuid> ids;
            for (const WatchedBoard& board : named)
                ids.append(board.board.id);
            choice.operatorTicked(ids, present);
        } else if (verb == u"batch") {
            QList<BoardIdentity> flashed;
            QList<BoardIdentity> notFlashed;
            for (const QString& word : words) {
                // A bare letter means flashed; both marks go to the other list, so the choice is
                // not told a failed board from a cancelled one. "batch A !B ~C" gives flashed A
                // and not flashed B, C.
                const bool passed = word.front().isLetter();
                (passed ? flashed : notFlashed).append(boardNamed(passed ? word : word.mid(1)).identity);
            }
            choice.batchEnded(flashed, notFlashed, present);
        } else {
            // Marks the test as failed but returns from play() alone, so the caller has to check
            // for it after each step.
            QFAIL(qPrintable("unknown step: " + step));
        }
    }

    QStringList ticked() const
    {
        QStringList names;
        for (const WatchedBoard& board : present) {
            // The name is read back from the serial number by skipping "SN-". Only boards in the
            // present list are looked at.
            if (choice.ticked().contains(board.board.id))
                names.append(board.identity.serialNumber.mid(3));
        }
        return names;
    }
};

} // namespace

// Which boards are ticked by themselves, over sequences of watch events, detections and the operator's
// ticks: a wrong tick flashes the wrong board.
class BoardChoiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choice_data()
    {
        QTest::addColumn<QStringList>("remembered");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("ticked");
        // Kept apart from the ticks because the two can differ: before the listing settles nothing
        // is ticked, yet the remembered boards must not be lost.
        QTest::addColumn<QStringList>("toRemember");

        const QStringList none;
        QTest::newRow("before the first listing settles nothing is ticked")
            << none << QStringList{"present A"} << none << none;
        QTest::newRow("a lone board at launch is ticked once the listing settles")
            << none << QStringList{"present A", "settle"} << QStringList{"A"} << QStringList{"A"};
        QTest::newRow("two boards at launch: none is ticked, whichever came first")
            << none << QStringList{"present A", "present B", "settle"} << none << none;
        // Remembered boards are ticked however many are present; the rule for a lone board does
        // not come into it.
        QTest::newRow("remembered boards present are ticked")
            << QStringList{"B", "C"} << QStringList{"present A", "present B", "present C", "settle"}
            << QStringList{"B", "C"} << QStringList{"B", "C"};
        // B is alone on the desk, so it is ticked, and it takes the place of A in what is
        // remembered.
        QTest::newRow("a remembered board that is absent leaves the lone board rule on")
            << QStringList{"A"} << QStringList{"present B", "settle"} << QStringList{"B"} << QStringList{"B"};
        QTest::newRow("a remembered board that is absent, two others present: none")
            << QStringList{"C"} << QStringList{"present A", "present B", "settle"} << none << none;
        QTest::newRow("what is remembered is what is ticked now, absent boards forgotten")
            << QStringList{"A", "C"} << QStringList{"present A", "settle"} << QStringList{"A"}
            << QStringList{"A"};
        QTest::newRow("until the listing settles, the remembered boards stay remembered")
            << QStringList{"A"} << QStringList{"present B"} << none << QStringList{"A"};
        QTest::newRow("a board plugged into an empty desk is ticked")
            << none << QStringList{"settle", "plug A"} << QStringList{"A"} << QStringList{"A"};
        // Plugging in A ticks it, and B's arrival takes that tick away again without ticking B.
        QTest::newRow("a second board unticks the board ticked by itself")
            << none << QStringList{"settle", "plug A", "plug B"} << none << none;
        // The same steps with the operator's tick in between: A was already ticked by itself, but
        // the tick is now the operator's and survives B.
        QTest::newRow("a second board leaves the operator's tick alone")
            << none << QStringList{"settle", "plug A", "tick A", "plug B"} << QStringList{"A"}
            << QStringList{"A"};
        // A loses its own tick when B arrives, and the operator then ticks B. C's arrival neither
        // ticks C nor unticks B.
        QTest::newRow("a board plugged in while one is ticked is not ticked")
            << none << QStringList{"settle", "plug A", "plug B", "tick B", "unplug A", "plug C"}
            << QStringList{"B"} << QStringList{"B"};
        // A lost its tick when B came and does not get it back when B goes: being alone again is
        // not an arrival.
        QTest::newRow("the board left alone after an unplug is not ticked by itself")
            << none << QStringList{"settle", "plug A", "plug B", "unplug B"} << none << none;
        QTest::newRow("an unplugged board is no longer ticked")
            << none << QStringList{"settle", "plug A", "tick A", "unplug A"} << none << none;
        QTest::newRow("a detection that finds one board ticks it, forgetting the choice before")
            << none << QStringList{"settle", "plug A", "plug B", "tick A B", "unplug B", "detect A"}
            << QStringList{"A"} << QStringList{"A"};
        // The operator's tick does not outlive a detection, unlike the arrival of a second board.
        QTest::newRow("a detection that finds two boards ticks none")
            << none << QStringList{"settle", "plug A", "tick A", "detect A B"} << none << none;
        QTest::newRow("a detection that finds one board while the list shows two ticks none")
            << none << QStringList{"settle", "plug A", "plug B", "detect A"} << none << none;
        // B is remembered and present, so settling would tick it had the detection not come first.
        QTest::newRow("a detection before the listing settles is the choice: settling changes nothing")
            << QStringList{"B"} << QStringList{"present B", "present A", "detect A B", "settle"} << none
            << none;
        QTest::newRow("the operator's tick before settling is the choice")
            << QStringList{"B"} << QStringList{"present A", "present B", "tick A", "settle"}
            << QStringList{"A"} << QStringList{"A"};
        QTest::newRow("after a batch the failed boards stay ticked and those flashed are not")
            << none << QStringList{"settle", "plug A", "plug B", "plug C", "tick A B C", "batch A !B C"}
            << QStringList{"B"} << QStringList{"B"};
        // B loses its tick when it is pulled out, and coming back beside the ticked A does not
        // restore it. The tick expected at the end therefore comes from the batch's list of boards
        // not flashed.
        QTest::newRow("a failed board that came back during its batch is ticked again")
            << none
            << QStringList{"settle", "plug A", "plug B", "tick A B", "unplug B", "plug B", "batch A !B"}
            << QStringList{"B"} << QStringList{"B"};
        QTest::newRow("a cancelled board stays ticked")
            << none << QStringList{"settle", "plug A", "plug B", "tick A B", "batch A ~B"} << QStringList{"B"}
            << QStringList{"B"};
        QTest::newRow("a batch that flashed every board leaves none ticked")
            << none << QStringList{"settle", "plug A", "plug B", "tick A B", "batch A B"} << none << none;
        // B's tick is left over from the batch, yet C's arrival does not clear it as it would a
        // tick the board got by itself.
        QTest::newRow("the ticks after a batch are the operator's: a board plugged in leaves them")
            << none << QStringList{"settle", "plug A", "plug B", "tick A B", "batch A !B", "plug C"}
            << QStringList{"B"} << QStringList{"B"};
    }

    void choice()
    {
        QFETCH(QStringList, remembered);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, ticked);
        QFETCH(QStringList, toRemember);

        // Braces fill the members in the order they are declared: the choice with its remembered
        // boards, then an empty desk.
        Desk desk{BoardChoice(identitiesOf(remembered)), {}};
        for (const QString& step : steps) {
            desk.play(step);
            // Stops at an unknown step, so that the comparisons below do not run on a story played
            // halfway.
            if (QTest::currentTestFailed())
                return;
        }
        // The order counts too, so a row must list its ticked boards in the order they arrived.
        QCOMPARE(desk.ticked(), ticked);
        QCOMPARE(desk.choice.toRemember(desk.present), identitiesOf(toRemember));
    }
};

QTEST_GUILESS_MAIN(BoardChoiceTest)
#include "tst_BoardChoice.moc"
