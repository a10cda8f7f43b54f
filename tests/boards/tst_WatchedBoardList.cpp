/*
 * Turns lines of the tool's JSON into events, applies them to a WatchedBoardList and checks both
 * what each event changed and which boards remain. The helpers write the lines for a plugged-in
 * and a removed port, and eventOf() sends them through the real parser, so parsing and list
 * keeping are tested together. The remaining tests deal with the board ids: an id stays with its
 * board while it is listed, and two separate lists give equal ids for equal identities.
 */
#include "boards/WatchedBoardList.h"

#include <QTest>

namespace {

// The tool's JSON written with single quotes, which reads better here than escaped double quotes.
QByteArray json(const QString& singleQuoted)
{
    // Every single quote is replaced, so the text passed in must not contain an apostrophe of its
    // own.
    return singleQuoted.toUtf8().replace('\'', '"');
}

// A USB serial port being plugged in, as the tool prints it; an empty name leaves matching_boards out.
QByteArray added(const QString& port, const QString& serialNumber,
                 const QString& name = QStringLiteral("Arduino Mega or Mega 2560"))
{
    // The piece brings its own trailing comma, so the JSON stays valid both with it and when it is
    // left out completely.
    const QString boards =
        name.isEmpty()
            ? QString()
            : QStringLiteral("'matching_boards':[{'name':'%1','fqbn':'arduino:avr:mega'}],").arg(name);
    // Address and label are both the port, as for a port with nothing better to say; together with
    // an empty name this leads to the name "Unknown". The three-argument arg() fills all places in
    // one pass, so a percent sign in an inserted text is not taken for a place marker.
    return json(QStringLiteral("{'eventType':'add',%1'port':{'address':'%2','label':'%2','protocol':'serial',"
                               "'protocol_label':'Serial Port (USB)','properties':{'pid':'0x0042',"
                               "'serialNumber':'%3','vid':'0x2341'},'hardware_id':'%3'}}")
                    .arg(boards, port, serialNumber));
}

QByteArray removed(const QString& port)
{
    // The properties are empty, so a removal carries no serial number and the list has to find the
    // board by its port.
    return json(
        QStringLiteral("{'eventType':'remove','port':{'address':'%1','protocol':'serial','properties':{}}}")
            .arg(port));
}

BoardWatchEvent eventOf(const QByteArray& line)
{
    const BoardWatchLine parsed = BoardWatchEvents::parse(line);
    // This helper returns a value, so QVERIFY is not available. Stopping here keeps a mistyped
    // test line from being dereferenced as an event that does not exist.
    if (!parsed.event)
        qFatal("not an event: %s", line.constData());
    return *parsed.event;
}

QString described(const WatchedBoard& board)
{
    // Unknown fields stay as empty places between the bars, as in
    // "/dev/ttyUSB0||USB2.0-Serial|0x1a86|0x7523", which has no serial number. The id is left out
    // and has its own tests below.
    return QStringList{board.board.port, board.identity.serialNumber, board.board.name, board.vid, board.pid}
        .join(u'|');
}

QStringList described(const QList<WatchedBoard>& boards)
{
    QStringList lines;
    for (const WatchedBoard& board : boards)
        lines.append(described(board));
    return lines;
}

} // namespace

class WatchedBoardListTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void events_data()
    {
        QTest::addColumn<QList<QByteArray>>("events");
        // What each event did: "-port" and "+port" for removals and additions, "~" for a board described
        // anew, "=" for no change at all.
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QStringList>("boards");

        const QString acm0 = QStringLiteral("/dev/ttyACM0");
        const QString acm1 = QStringLiteral("/dev/ttyACM1");
        const QString mega = QStringLiteral("Arduino Mega or Mega 2560");
        // Builds the expected text in the form of described(), with the same vendor and product
        // ids that added() writes. An empty name stands for the Mega here, while in added() it
        // means no matching board.
        const auto board = [&](const QString& port, const QString& serial, const QString& name = {}) {
            return QStringList{port, serial, name.isEmpty() ? mega : name, "0x2341", "0x0042"}.join(u'|');
        };

        QTest::newRow("plugged in") << QList{added(acm0, "A1")} << QStringList{"+/dev/ttyACM0"}
                                    << QStringList{board(acm0, "A1")};
        QTest::newRow("plugged in, then out")
            << QList{added(acm0, "A1"), removed(acm0)} << QStringList{"+/dev/ttyACM0", "-/dev/ttyACM0"}
            << QStringList{};
        // ttyACM1 came first and stays first: the list does not sort by port.
        QTest::newRow("two boards, in the order they came")
            << QList{added(acm1, "B2"), added(acm0, "A1")} << QStringList{"+/dev/ttyACM1", "+/dev/ttyACM0"}
            << QStringList{board(acm1, "B2"), board(acm0, "A1")};
        QTest::newRow("one of two unplugged")
            << QList{added(acm0, "A1"), added(acm1, "B2"), removed(acm0)}
            << QStringList{"+/dev/ttyACM0", "+/dev/ttyACM1", "-/dev/ttyACM0"}
            << QStringList{board(acm1, "B2")};
        QTest::newRow("the same board reported twice stays one board")
            << QList{added(acm0, "A1"), added(acm0, "A1")} << QStringList{"+/dev/ttyACM0", "="}
            << QStringList{board(acm0, "A1")};
        // The first description has no matching board and is listed as Unknown. The second one
        // names the board, which is a change of the list but neither an addition nor a removal.
        QTest::newRow("described anew: the newer description counts")
            << QList{added(acm0, "A1", ""), added(acm0, "A1")} << QStringList{"+/dev/ttyACM0", "~"}
            << QStringList{board(acm0, "A1")};
        // Two different serial numbers cannot be one board, so a single event yields both a
        // removal and an addition. The list must end with one board on the port, not two.
        QTest::newRow("another board on the port, its removal missed: the first one is gone")
            << QList{added(acm0, "A1"), added(acm0, "C3")}
            << QStringList{"+/dev/ttyACM0", "-/dev/ttyACM0+/dev/ttyACM0"} << QStringList{board(acm0, "C3")};
        // A missing serial number does not count as a different one. The board keeps A1, and as
        // nothing else differs the event is no change.
        QTest::newRow("a serial number learnt later is kept when a description leaves it out")
            << QList{added(acm0, "A1"), added(acm0, "")} << QStringList{"+/dev/ttyACM0", "="}
            << QStringList{board(acm0, "A1")};
        QTest::newRow("no matching board, the label is the address: Unknown")
            << QList{added(acm0, "A1", "")} << QStringList{"+/dev/ttyACM0"}
            << QStringList{board(acm0, "A1", "Unknown")};
        QTest::newRow("no matching board: a label that says more than the address")
            << QList{json("{'eventType':'add','port':{'address':'/dev/ttyUSB0','label':'USB2.0-Serial',"
                          "'protocol':'serial','properties':{'vid':'0x1a86','pid':'0x7523'}}}")}
            << QStringList{"+/dev/ttyUSB0"} << QStringList{"/dev/ttyUSB0||USB2.0-Serial|0x1a86|0x7523"};
        // The address is the one field present. A missing protocol does not keep the port off the
        // list, and the vendor and product ids stay empty.
        QTest::newRow("fields missing altogether")
            << QList{json("{'eventType':'add','port':{'address':'/dev/cu.usbmodem1101'}}")}
            << QStringList{"+/dev/cu.usbmodem1101"} << QStringList{"/dev/cu.usbmodem1101||Unknown||"};
        // This port is serial too, but has no USB properties. Its removal must then pass without
        // effect, as it was never added.
        QTest::newRow("the built-in UART is not listed")
            << QList{json("{'eventType':'add','port':{'address':'/dev/ttyS0','label':'/dev/ttyS0',"
                          "'protocol':'serial','protocol_label':'Serial Port','properties':{}}}"),
                     json("{'eventType':'remove','port':{'address':'/dev/ttyS0','protocol':'serial'}}")}
            << QStringList{"=", "="} << QStringList{};
        // The address contains "ttyACM" and a board matches, but the protocol is network, and that
        // decides.
        QTest::newRow("a network port is not listed, whatever its name")
            << QList{json("{'eventType':'add','matching_boards':[{'name':'UNO R4 WiFi'}],"
                          "'port':{'address':'ttyACM-bridge.local','protocol':'network'}}")}
            << QStringList{"="} << QStringList{};
        QTest::newRow("a removal of a port nobody listed")
            << QList{added(acm0, "A1"), removed(acm1)} << QStringList{"+/dev/ttyACM0", "="}
            << QStringList{board(acm0, "A1")};
        // The port fits but Z9 is not A1, so the removal speaks of some other board. A removal
        // without a serial number, as removed() writes it, is matched by port alone.
        QTest::newRow("a removal naming another board's serial number leaves this one")
            << QList{added(acm0, "A1"), json("{'eventType':'remove','port':{'address':'/dev/"
                                             "ttyACM0','properties':{'serialNumber':'"
                                             "Z9'}}}")}
            << QStringList{"+/dev/ttyACM0", "="} << QStringList{board(acm0, "A1")};
    }

    void events()
    {
        QFETCH(QList<QByteArray>, events);
        QFETCH(QStringList, changes);
        QFETCH(QStringList, boards);

        WatchedBoardList list;
        QStringList happened;
        for (const QByteArray& line : events) {
            // One entry is recorded for each event, so a wrong change can be told from its
            // position in the list.
            const WatchedBoardList::Change change = list.apply(eventOf(line));
            QString what;
            // Removals are written before additions, which fixes the form of an exchange on one
            // port as "-port+port".
            for (const WatchedBoard& board : change.removed)
                what += u'-' + board.board.port;
            for (const WatchedBoard& board : change.added)
                what += u'+' + board.board.port;
            // listChanged is looked at only when no board came or went, as it tells a new
            // description from an event without effect.
            if (what.isEmpty())
                what = change.listChanged ? QStringLiteral("~") : QStringLiteral("=");
            happened.append(what);
        }
        QCOMPARE(happened, changes);
        QCOMPARE(described(list.boards()), boards);
    }

    void boardKeepsItsIdWhilePresent()
    {
        WatchedBoardList list;
        // Added without a name first, so that the later description has something to change while
        // the id must stay.
        const WatchedBoardList::Change first = list.apply(eventOf(added("/dev/ttyACM0", "A1", "")));
        // Checked before first() is called below, which needs a list that is not empty.
        QCOMPARE(first.added.size(), 1);
        const QUuid id = first.added.first().board.id;
        QVERIFY(!id.isNull());

        list.apply(eventOf(added("/dev/ttyACM1", "B2")));
        // The same port and serial number again, now with a name. Another board comes before this
        // and leaves after it, so the id is also shown not to depend on what else is listed.
        list.apply(eventOf(added("/dev/ttyACM0", "A1")));
        list.apply(eventOf(removed("/dev/ttyACM1")));
        QCOMPARE(list.boards().size(), 1);
        QCOMPARE(list.boards().first().board.id, id);
        QCOMPARE(list.boards().first().board.name, QStringLiteral("Arduino Mega or Mega 2560"));
    }

    // Ids come from identities, so a watch started again (or a board plugged in again) gives the same
    // board the same id, and different boards different ids.
    void idIsTheIdentitys_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("sameId");
        // The two lines differ in the board's name, which therefore has no part in the id.
        QTest::newRow("same port and serial number")
            << added("/dev/ttyACM0", "A1") << added("/dev/ttyACM0", "A1", "") << true;
        QTest::newRow("same port, another serial number")
            << added("/dev/ttyACM0", "A1") << added("/dev/ttyACM0", "B2") << false;
        // The port is part of the id as well: one board moved to another port gets a new id, even
        // with its serial number known.
        QTest::newRow("same serial number, another port")
            << added("/dev/ttyACM0", "A1") << added("/dev/ttyACM1", "A1") << false;
        QTest::newRow("no serial number: the port")
            << added("/dev/ttyUSB0", "") << added("/dev/ttyUSB0", "") << true;
        // An unknown serial number gives an id of its own, so the id made from the port alone
        // differs from the one made from port and A1.
        QTest::newRow("a known and an unknown serial number")
            << added("/dev/ttyUSB0", "A1") << added("/dev/ttyUSB0", "") << false;
    }

    void idIsTheIdentitys()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(bool, sameId);
        // Two lists that share nothing: equal ids can then come only from the identities in the
        // events, not from anything remembered.
        WatchedBoardList one;
        WatchedBoardList other;
        one.apply(eventOf(first));
        other.apply(eventOf(second));
        QCOMPARE(one.boards().first().board.id == other.boards().first().board.id, sameId);
    }
};

// The main function made by this macro runs on QCoreApplication, so the test needs no display. The
// moc output is included after it because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(WatchedBoardListTest)
#include "tst_WatchedBoardList.moc"
