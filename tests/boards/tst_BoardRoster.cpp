/*
 * Checks how the roster merges two sources of boards: one-off listings and a running watch. Most
 * cases are short scripts of text steps, which apply() turns into roster calls and shown() reads
 * back as "PORT:name". The name tells which source described the board last, since listed boards
 * are called "listed" and watched ones "watched". The remaining tests call the roster directly to
 * check ids and the returned change flags. Every test builds its own roster, so no state passes
 * between them.
 */
#include "boards/BoardRoster.h"
#include "boards/WatchedBoardList.h"

#include <QTest>

namespace {

// A step of a sequence: "list PORT..." (a detection's listing), "add PORT SERIAL", "remove PORT" or "end".
void apply(BoardRoster& roster, const QString& step)
{
    // Splitting on blanks means a port or serial number in a step cannot contain one. A step needs
    // at least its verb, as first() must not be called on an empty list.
    const QStringList words = step.split(u' ', Qt::SkipEmptyParts);
    const QString& verb = words.first();
    if (verb == u"list") {
        // "list" without ports is valid: sliced(1) of a one-word list is empty, so the roster gets
        // a listing that found nothing.
        QList<ArduinoBoard> found;
        for (const QString& port : words.sliced(1))
            found.append(ArduinoBoard::make(port, QStringLiteral("listed")));
        roster.applyListing(found);
    } else if (verb == u"add") {
        // value(2) gives an empty string when the serial number is left out, whereas at(1)
        // requires the port to be there.
        const BoardIdentity identity{words.at(1), words.value(2)};
        roster.applyAdded(WatchedBoard{
            ArduinoBoard{WatchedBoardList::idFor(identity), identity.port, QStringLiteral("watched")},
            identity, QStringLiteral("0x2341"), QStringLiteral("0x0042")});
    } else if (verb == u"remove") {
        // Like the tool's own removal, this carries a port but no id, name or serial number, so
        // the roster has to find the board by its port.
        roster.applyRemoved(
            WatchedBoard{ArduinoBoard{{}, words.at(1), {}}, BoardIdentity{words.at(1), {}}, {}, {}});
    } else if (verb == u"end") {
        roster.watchEnded();
    }
}

// "PORT:name" per board, in the list's order.
QStringList shown(const BoardRoster& roster)
{
    QStringList boards;
    for (const WatchedBoard& board : roster.watchedBoards())
        boards.append(board.board.port + u':' + board.board.name);
    return boards;
}

} // namespace

class BoardRosterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sequences_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("a listing alone") << QStringList{"list /dev/ttyACM0 /dev/ttyACM1"}
                                         << QStringList{"/dev/ttyACM0:listed", "/dev/ttyACM1:listed"};
        QTest::newRow("a listing replaces the one before")
            << QStringList{"list /dev/ttyACM0 /dev/ttyACM1", "list /dev/ttyACM1"}
            << QStringList{"/dev/ttyACM1:listed"};
        QTest::newRow("the watch describes a listed board better")
            << QStringList{"list /dev/ttyACM0", "add /dev/ttyACM0 A1"} << QStringList{"/dev/ttyACM0:watched"};
        QTest::newRow("a listing keeps the watch's description")
            << QStringList{"add /dev/ttyACM0 A1", "list /dev/ttyACM0 /dev/ttyUSB0"}
            << QStringList{"/dev/ttyACM0:watched", "/dev/ttyUSB0:listed"};
        // The bare "list" reports no ports at all, and the watched board still stays.
        QTest::newRow("a listing does not drop a board the watch follows")
            << QStringList{"add /dev/ttyACM0 A1", "list"} << QStringList{"/dev/ttyACM0:watched"};
        // The same kind of listing as above, but after "end" the watch no longer protects
        // /dev/ttyACM0, so only the listed port is left.
        QTest::newRow("once the watch ended, a listing decides")
            << QStringList{"add /dev/ttyACM0 A1", "end", "list /dev/ttyUSB0"}
            << QStringList{"/dev/ttyUSB0:listed"};
        QTest::newRow("a removal takes a listed board too")
            << QStringList{"list /dev/ttyACM0 /dev/ttyUSB0", "remove /dev/ttyUSB0"}
            << QStringList{"/dev/ttyACM0:listed"};
        // C3 arrives on /dev/ttyACM0 while A1 is still held there. A1 is dropped and C3 goes to
        // the end, which is why /dev/ttyACM1 now comes first.
        QTest::newRow("another board on a port replaces the one whose removal was missed")
            << QStringList{"add /dev/ttyACM0 A1", "add /dev/ttyACM1 B2", "add /dev/ttyACM0 C3"}
            << QStringList{"/dev/ttyACM1:watched", "/dev/ttyACM0:watched"};
    }

    void sequences()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        BoardRoster roster;
        for (const QString& step : steps)
            apply(roster, step);
        QCOMPARE(shown(roster), expected);
    }

    void aBoardKeepsItsIdWhileItIsListed()
    {
        BoardRoster roster;
        apply(roster, "list /dev/ttyACM0");
        // The id is taken before any other step, so that every later comparison is against the
        // first one handed out.
        const QUuid listed = roster.boards().first().id;
        // Not the listing's random id: the next listing gives the same board the same id.
        apply(roster, "list /dev/ttyACM0");
        QCOMPARE(roster.boards().first().id, listed);
        // Described by the watch, with its serial number: still the same id.
        apply(roster, "add /dev/ttyACM0 A1");
        QCOMPARE(roster.boards().first().id, listed);
        // The id staying the same must not mean that the old description stayed too, so the
        // watch's details are checked as well.
        QCOMPARE(roster.watchedBoards().first().identity.serialNumber, QStringLiteral("A1"));
        QCOMPARE(roster.watchedBoards().first().vid, QStringLiteral("0x2341"));
        QCOMPARE(roster.board(listed)->board.port, QStringLiteral("/dev/ttyACM0"));
        // Gone and back: the id of its identity, as the watch gives it.
        apply(roster, "remove /dev/ttyACM0");
        QVERIFY(!roster.board(listed));
        apply(roster, "add /dev/ttyACM0 A1");
        // The removal ended the old id's life. The board now gets the id computed from port and
        // serial number, not the random one it had from the listing.
        QCOMPARE(roster.boards().first().id, WatchedBoardList::idFor(BoardIdentity{"/dev/ttyACM0", "A1"}));
    }

    void changesAreReported()
    {
        BoardRoster roster;
        QVERIFY(roster.applyListing({ArduinoBoard::make("/dev/ttyACM0", "Mega")}));
        // make() gives this board another random id, yet the listing counts as unchanged, because
        // port and name are what they were.
        QVERIFY(!roster.applyListing({ArduinoBoard::make("/dev/ttyACM0", "Mega")}));
        // A removal for a port the roster does not hold changes nothing and reports false.
        QVERIFY(!roster.applyRemoved(WatchedBoard{{}, BoardIdentity{"/dev/ttyACM9", {}}, {}, {}}));
        // The board part is left empty here, so the port in the identity alone must be enough to
        // find the listed board.
        QVERIFY(roster.applyRemoved(WatchedBoard{{}, BoardIdentity{"/dev/ttyACM0", {}}, {}, {}}));
    }
};

QTEST_GUILESS_MAIN(BoardRosterTest)
#include "tst_BoardRoster.moc"
