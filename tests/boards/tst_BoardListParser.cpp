/*
 * Checks two ways of turning the tool's listing into boards: one parses the whole text, the other
 * takes it in pieces through feed() and closes with finish(). Both run over the same table of
 * listings and must give the same boards, with the reader tried at each possible cut. Boards are
 * mostly compared as port and name strings, because two records with equal text still have
 * different ids.
 */
#include "boards/BoardListParser.h"
#include "boards/BoardListReader.h"

#include <QTest>

namespace {
// "port|name" per board, which QCOMPARE shows readably.
QStringList described(const QList<ArduinoBoard>& boards)
{
    QStringList lines;
    for (const ArduinoBoard& board : boards)
        lines.append(board.port + u'|' + board.name);
    return lines;
}
} // namespace

class BoardListParserTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void usbSerialBoards_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("boards");

        // The third port is dropped since its marker stands in the name only, the fourth since no
        // name follows it.
        QTest::newRow("the documented example lines")
            << "Port Protocol Type Board Name FQBN Core\n"
               "/dev/cu.usbmodem1101 alpha beta\n"
               "/dev/cu.usbserial-10    gamma\n"
               "/dev/cu.other-device alpha usbmodem\n"
               "/dev/cu.usbmodem1101\n"
            << QStringList{"/dev/cu.usbmodem1101|alpha beta", "/dev/cu.usbserial-10|gamma"};
        QTest::newRow("header after leading blanks is skipped") << "   \tPort  Protocol\n/dev/ttyACM0 Mega\n"
                                                                << QStringList{"/dev/ttyACM0|Mega"};
        // The header test looks at the first four letters, not at a whole word. Portusbmodem9
        // carries a marker and a name, yet is taken for a header.
        QTest::newRow("only an upper-case Port starts a header")
            << "portusbmodem9 lower\nPortusbmodem9 upper\n"
            << QStringList{"portusbmodem9|lower"};
        // Neither line has a plain space, so no name is found and both are dropped although their
        // ports carry a marker.
        QTest::newRow("a tab does not separate port and name")
            << "/dev/ttyACM0\tserial\tMega\n/dev/ttyUSB0\u00A0clone\n"
            << QStringList{};
        // Trimming takes in the wide space U+3000 and tabs. The port then ends at the first plain
        // space, and the tab before Arduino goes when the name is trimmed.
        QTest::newRow("blanks and tabs trimmed around line and name")
            << "\u3000\t/dev/ttyACM0 \t Arduino Mega 2560\t \n"
            << QStringList{"/dev/ttyACM0|Arduino Mega 2560"};
        QTest::newRow("markers are case-sensitive and tested on the port only")
            << "/dev/cu.USBMODEM1 a\n/dev/ttyacm0 b\n/dev/ttyS0 ttyUSB usbserial\n/dev/ttyUSB3 c\n"
            << QStringList{"/dev/ttyUSB3|c"};
        QTest::newRow("realistic Linux listing")
            << "Port         Protocol Type              Board Name                FQBN             Core\n"
               "/dev/ttyACM0 serial   Serial Port (USB) Arduino Mega or Mega 2560 arduino:avr:mega "
               "arduino:avr\n"
               "/dev/ttyS0   serial   Serial Port       Unknown\n"
               "/dev/ttyUSB0 serial   Serial Port (USB) Unknown\n"
               "\n"
            << QStringList{
                   "/dev/ttyACM0|serial   Serial Port (USB) Arduino Mega or Mega 2560 arduino:avr:mega "
                   "arduino:avr",
                   "/dev/ttyUSB0|serial   Serial Port (USB) Unknown"};
        QTest::newRow("empty output") << "" << QStringList{};
        QTest::newRow("header only") << "Port Protocol Type Board Name FQBN Core\n" << QStringList{};
        // Only "\n" splits lines and only blanks are trimmed, so a carriage return stays in the name,
        // and a port followed by nothing but "\r" has no blank.
        QTest::newRow("carriage returns stay")
            << "Port Protocol\r\n/dev/ttyACM0 Mega\r\n/dev/ttyUSB1\r\n/dev/cu.usbmodem1\r/dev/ttyS0 x\r\n"
            << QStringList{"/dev/ttyACM0|Mega\r", "/dev/cu.usbmodem1\r/dev/ttyS0|x\r"};
    }

    void usbSerialBoards()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, boards);
        QCOMPARE(described(BoardListParser::usbSerialBoards(output)), boards);
    }

    // Read as it streams, cut anywhere, a listing gives the boards the whole text gives.
    void readerFindsTheSameBoardsWhereverTheOutputIsCut_data() { usbSerialBoards_data(); }

    void readerFindsTheSameBoardsWhereverTheOutputIsCut()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, boards);
        // Both ends are included: a cut at 0 or at the full length feeds an empty piece, and an
        // empty listing still gets one pass.
        for (qsizetype cut = 0; cut <= output.size(); ++cut) {
            BoardListReader reader;
            reader.feed(QStringView(output).first(cut));
            reader.feed(QStringView(output).sliced(cut));
            reader.finish();
            QVERIFY2(described(reader.boards()) == boards, qPrintable(QStringLiteral("cut at %1").arg(cut)));
        }
    }

    void readerKeepsLongBoardRowsWhole()
    {
        const QString longName(100'000, u'n');
        // This port has 10,011 characters, so the blank that ends it arrives in the eleventh piece
        // of 1000.
        const QString longPort = QStringLiteral("/dev/ttyACM") + QString(10'000, u'9');
        BoardListReader reader;
        // Rows one and three must be dropped: their ttyS ports have no marker, and the ttyUSB0 in
        // the third comes after the first blank.
        for (const QString& line : {QStringLiteral("/dev/ttyS0 ") + QString(100'000, u'x'),
                                    QStringLiteral("/dev/ttyACM0 ") + longName,
                                    QStringLiteral("/dev/ttyS") + QString(10'000, u'9') +
                                        QStringLiteral(" /dev/ttyUSB0 in the name"),
                                    longPort + QStringLiteral(" Mega")}) {
            for (qsizetype at = 0; at < line.size(); at += 1000)
                reader.feed(QStringView(line).sliced(at, std::min<qsizetype>(1000, line.size() - at)));
            // The line end comes as a piece of its own; without it the four rows would run
            // together into one.
            reader.feed(u"\n");
        }
        reader.finish();
        QCOMPARE(described(reader.boards()), QStringList({QStringLiteral("/dev/ttyACM0|") + longName,
                                                          longPort + QStringLiteral("|Mega")}));
    }

    void samePortTwiceGivesTwoDistinctRecords()
    {
        const QList<ArduinoBoard> boards =
            BoardListParser::usbSerialBoards(QStringLiteral("/dev/ttyACM0 Mega\n/dev/ttyACM0 Mega\n"));
        // Checked first, as the lines below index both records.
        QCOMPARE(boards.size(), 2);
        QCOMPARE(boards[0].port, boards[1].port);
        QCOMPARE(boards[0].name, boards[1].name);
        QVERIFY(!boards[0].id.isNull());
        QVERIFY(boards[0].id != boards[1].id);
        // Equality has to take the id into account, since port and name were just found equal.
        QVERIFY(boards[0] != boards[1]);
    }
};

QTEST_GUILESS_MAIN(BoardListParserTest)
#include "tst_BoardListParser.moc"
