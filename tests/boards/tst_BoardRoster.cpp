/*
 * Checks how a BoardRoster merges two sources of boards: listings, which replace one another, and
 * a watch that adds and removes single boards. The table-driven sequences turn short text steps
 * into roster calls through apply() and compare the end state as rendered by shown(). The
 * remaining tests call the roster directly for what that text cannot show: ids, serial numbers,
 * the unknown name and the returned change flags. Step order matters, since the same port is
 * treated differently once the watch has described it or has ended.
 */
#include "boards/BoardRoster.h"
#include "boards/WatchedBoardList.h"

#include <QTest>

namespace {

// A step of a sequence: "list PORT..." (a detection's listing), "add PORT SERIAL", "remove PORT" or "end".
void apply(BoardRoster& roster, const QString& step)
{
    const QStringList words = step.split(u' ', Qt::SkipEmptyParts);
    // Refers into words, so it stays valid for the whole call. A step must hold at least one word,
    // and a verb outside the four handled here changes nothing.
    const QString& verb = words.first();
    if (verb == u"list") {
        QList<ArduinoBoard> found;
        // A bare "list" leaves this loop empty, so the roster receives an empty listing rather
        // than no call at all.
        for (const QString& port : words.sliced(1))
            found.append(ArduinoBoard::make(port, QStringLiteral("listed")));
        roster.applyListing(found);
    } else if (verb == u"add") {
        // The port is required, but value(2) gives an empty serial number when the step ends after
        // the port.
        const BoardIdentity identity{words.at(1), words.value(2)};
        roster.applyAdded(WatchedBoard{
            ArduinoBoard{WatchedBoardList::idFor(identity), identity.port, QStringLiteral("watched")},
            identity, QStringLiteral("0x2341"), QStringLiteral("0x0042")});
    } else if (verb == u"remove") {
        // A removal carries only the port, with no id or serial number, so the roster has to find
        // the board by port even if it was added with a serial.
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
        // Column names and types must match the QFETCH calls in sequences(), or the fetch fails at
        // run time.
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
        QTest::newRow("a listing does not drop a board the watch follows")
            << QStringList{"add /dev/ttyACM0 A1", "list"} << QStringList{"/dev/ttyACM0:watched"};
        // Without the "end" step the watched board would survive the listing, as in the row
        // before; after it, ttyACM0 is dropped because the listing names only ttyUSB0.
        QTest::newRow("once the watch ended, a listing decides")
            << QStringList{"add /dev/ttyACM0 A1", "end", "list /dev/ttyUSB0"}
            << QStringList{"/dev/ttyUSB0:listed"};
        QTest::newRow("a removal takes a listed board too")
            << QStringList{"list /dev/ttyACM0 /dev/ttyUSB0", "remove /dev/ttyUSB0"}
            << QStringList{"/dev/ttyACM0:listed"};
        // The expected order shows that C3 does not take over A1's place: A1 leaves the front, B2
        // moves up, and C3 comes last.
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
        // Kept as the reference for the checks below. The watch's "add" brings an id computed from
        // port and serial, yet the roster must hold on to this one.
        const QUuid listed = roster.boards().first().id;
        // Not the listing's random id: the next listing gives the same board the same id.
        apply(roster, "list /dev/ttyACM0");
        QCOMPARE(roster.boards().first().id, listed);
        // Described by the watch, with its serial number: still the same id.
        apply(roster, "add /dev/ttyACM0 A1");
        QCOMPARE(roster.boards().first().id, listed);
        QCOMPARE(roster.watchedBoards().first().identity.serialNumber, QStringLiteral("A1"));
        QCOMPARE(roster.watchedBoards().first().vid, QStringLiteral("0x2341"));
        QCOMPARE(roster.board(listed)->board.port, QStringLiteral("/dev/ttyACM0"));
        // Gone and back: the id of its identity, as the watch gives it.
        apply(roster, "remove /dev/ttyACM0");
        QVERIFY(!roster.board(listed));
        apply(roster, "add /dev/ttyACM0 A1");
        // Removal ends the hold on the listed id, so the returning board takes the id computed
        // from port and serial, which must come out the same for equal identities.
        QCOMPARE(roster.boards().first().id, WatchedBoardList::idFor(BoardIdentity{"/dev/ttyACM0", "A1"}));
    }

    void theBoardNameInAListing_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("name");
        QTest::newRow("a Mega")
            << "serial   Serial Port (USB) Arduino Mega or Mega 2560 arduino:avr:mega arduino:avr"
            << "Arduino Mega or Mega 2560";
        QTest::newRow("not known") << "serial   Serial Port (USB) Unknown" << QString();
        QTest::newRow("no board column") << "serial   Serial Port" << QString();
        // The name is cut out between the port type and the board's colon-separated identifier, so
        // it has to be found with or without "(USB)" in front.
        QTest::newRow("a port without USB") << "serial Serial Port Arduino Uno arduino:avr:uno arduino:avr"
                                            << "Arduino Uno";
        // QString compares null and empty as equal, so an empty result of either kind passes.
        QTest::newRow("nothing") << QString() << QString();
    }

    void theBoardNameInAListing()
    {
        QFETCH(QString, description);
        QFETCH(QString, name);
        QCOMPARE(BoardRoster::boardNameInListing(description), name);
    }

    // The watch reported a board before the AVR core was there to name it: a detection afterwards names
    // it, and the watch describing it again without a name does not take that away.
    void aBoardTheWatchCouldNotNameIsNamedByADetection()
    {
        BoardRoster roster;
        const BoardIdentity identity{"/dev/ttyACM0", "A1"};
        const WatchedBoard unnamed{
            ArduinoBoard{WatchedBoardList::idFor(identity), identity.port, WatchedBoardList::unknownName()},
            identity, QStringLiteral("0x2341"), QStringLiteral("0x0042")};
        roster.applyAdded(unnamed);
        QVERIFY(!BoardRoster::isNamed(roster.boards().first().name));
        // The listing fills in the name only because the watch had none; a name the watch did give
        // is kept, as the sequences show. The true result reports that change.
        QVERIFY(roster.applyListing({ArduinoBoard::make(
            "/dev/ttyACM0",
            "serial Serial Port (USB) Arduino Mega or Mega 2560 arduino:avr:mega arduino:avr")}));
        QCOMPARE(roster.boards().first().name, QStringLiteral("Arduino Mega or Mega 2560"));
        // The listing has no serial number, so this shows that naming the board left the watch's
        // identity in place.
        QCOMPARE(roster.watchedBoards().first().identity.serialNumber, QStringLiteral("A1"));
        roster.applyAdded(unnamed);
        QCOMPARE(roster.boards().first().name, QStringLiteral("Arduino Mega or Mega 2560"));
        // A listing that cannot name it either leaves the name; the watch naming it anew is followed.
        roster.applyListing({ArduinoBoard::make("/dev/ttyACM0", "serial Serial Port (USB) Unknown")});
        QCOMPARE(roster.boards().first().name, QStringLiteral("Arduino Mega or Mega 2560"));
        WatchedBoard renamed = unnamed;
        renamed.board.name = QStringLiteral("Arduino Mega ADK");
        roster.applyAdded(renamed);
        QCOMPARE(roster.boards().first().name, QStringLiteral("Arduino Mega ADK"));
    }

    void changesAreReported()
    {
        BoardRoster roster;
        QVERIFY(roster.applyListing({ArduinoBoard::make("/dev/ttyACM0", "Mega")}));
        // A repeated listing counts as no change, although each make() call gives its board a new
        // random id.
        QVERIFY(!roster.applyListing({ArduinoBoard::make("/dev/ttyACM0", "Mega")}));
        QVERIFY(!roster.applyRemoved(WatchedBoard{{}, BoardIdentity{"/dev/ttyACM9", {}}, {}, {}}));
        // Only the identity's port is filled in here, and that is enough to remove a board known
        // just from a listing.
        QVERIFY(roster.applyRemoved(WatchedBoard{{}, BoardIdentity{"/dev/ttyACM0", {}}, {}, {}}));
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The moc include that follows is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(BoardRosterTest)
#include "tst_BoardRoster.moc"
