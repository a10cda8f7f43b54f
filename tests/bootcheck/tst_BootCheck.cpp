/*
 * Tests the boot check's logic without a serial port: cutting a byte stream into lines and
 * matching them, judging patterns and job sections, and wording results. A slot with a _data twin
 * runs once per row of that table, and a row's values must be streamed in the order and with the
 * types of the addColumn calls. BootCheckSettings turns a pattern and a serial into the expression
 * a BootLineReader is built with. The reader then takes bytes through feed(), with finish() as the
 * closing call, and the text those calls return must be joined in call order to give the console.
 */
#include "bootcheck/BootCheckResult.h"
#include "bootcheck/BootCheckSettings.h"
#include "bootcheck/BootLineReader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

using Outcome = BootCheckResult::Outcome;

// Qt Test finds its tests by slot name: a slot ending in _data is not run as a test but fills the
// table for the slot named without that ending, so the two must be renamed together.
class BootCheckTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesLines_data();
    void matchesLines();
    void keepsLongLinesBounded();
    void whereTheReadsEndChangesNothing();
    void patternRefusals_data();
    void patternRefusals();
    void jobSection_data();
    void jobSection();
    void jobSectionRoundTrip();
    void resultTexts_data();
    void resultTexts();
};

void BootCheckTest::matchesLines_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("serial");
    // The reads as they arrive, one after another.
    QTest::addColumn<QList<QByteArray>>("reads");
    // Whether finish() follows the last read, which decides what becomes of a line still open.
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QString>("console");
    // The whole matching line; an empty text stands for no match.
    QTest::addColumn<QString>("matched");
    QTest::addColumn<QStringList>("lastLines");

    // Taken from the reader, so the rows fix where the prefix stands but not how it reads.
    const QString p = BootLineReader::linePrefix();
    // The pattern is unanchored and covers only part of the line, yet the whole line is reported
    // as matched. CRLF reaches the console as a single line feed.
    QTest::newRow("a plain line matches") << "FW-OK" << QString() << QList<QByteArray>{"boot\r\nFW-OK v2\r\n"}
                                          << false << p + "boot\n" + p + "FW-OK v2\n"
                                          << "FW-OK v2" << QStringList{"boot", "FW-OK v2"};
    // The serial holds two regex characters. With a bare dot, V-1x2+ would match as well and be
    // reported first; with a bare plus, neither line would match, as the expression would then
    // want the line to end after the 2.
    QTest::newRow("the flashed serial as a literal")
        << "^FW-OK serial={serial}$"
        << "V-1.2+" << QList<QByteArray>{"FW-OK serial=V-1x2+\n", "FW-OK serial=V-1.2+\n"} << false
        << p + "FW-OK serial=V-1x2+\n" + p + "FW-OK serial=V-1.2+\n"
        << "FW-OK serial=V-1.2+" << QStringList{"FW-OK serial=V-1x2+", "FW-OK serial=V-1.2+"};
    // With an empty serial the expression becomes ^id=\[\]$, which matches the two brackets alone.
    QTest::newRow("no serial: the placeholder is empty")
        << "^id=\\[{serial}\\]$" << QString() << QList<QByteArray>{"id=[]\n"} << false << p + "id=[]\n"
        << "id=[]" << QStringList{"id=[]"};
    // The last two reads part the carriage return from its line feed. They still count as one line
    // end: one prefix, one line feed, and no empty line after it.
    QTest::newRow("a line split across reads is joined")
        << "bench firmware alpha" << QString() << QList<QByteArray>{"bench firm", "ware al", "pha\r", "\n"}
        << false << p + "bench firmware alpha\n"
        << "bench firmware alpha" << QStringList{"bench firmware alpha"};
    // The open line is shown and listed at once, but matching waits for its end, since more text
    // could still change the answer.
    QTest::newRow("a line never ended is not matched while open")
        << "ready" << QString() << QList<QByteArray>{"ready"} << false << p + "ready" << QString()
        << QStringList{"ready"};
    // The same bytes as in the row above, but finish() closes the line: it gains its line feed on
    // the console and is matched.
    QTest::newRow("a line never ended is matched at the end")
        << "ready" << QString() << QList<QByteArray>{"ready"} << true << p + "ready\n"
        << "ready" << QStringList{"ready"};
    // The bytes ff and fe become one U+FFFD each. The c3 that ends the second read must be held
    // back until a9 arrives, or the é would turn into replacement characters.
    QTest::newRow("invalid UTF-8 becomes U+FFFD, a split character is joined")
        << "caf\u00e9 ok" << QString() << QList<QByteArray>{"\xff\xfe x\n", "caf\xc3", "\xa9 ok\n"} << false
        << p + "\ufffd\ufffd x\n" + p + "caf\u00e9 ok\n"
        << "caf\u00e9 ok" << QStringList{"\ufffd\ufffd x", "caf\u00e9 ok"};
    // The explicit length of 8 is needed because the array holds a zero byte, which would
    // otherwise end it after the a. The literal is cut in two so that the b is not read as a
    // further hex digit of \x00.
    QTest::newRow("control characters show as U+FFFD") << "never" << QString()
                                                       << QList<QByteArray>{QByteArray("a\x00"
                                                                                       "b\x1b[2J\n",
                                                                                       8)}
                                                       << true << p + "a\ufffdb\ufffd[2J\n"
                                                       << QString() << QStringList{"a\ufffdb\ufffd[2J"};
    // Finishing without input gives no prefix and no line feed.
    QTest::newRow("nothing printed") << "FW-OK" << QString() << QList<QByteArray>{} << true << QString()
                                     << QString() << QStringList{};
    // The lines are 1, 2, empty, 3, empty, 4 and the open 5. Empty ones show on the console but
    // take no place among the last three, while the open one does.
    QTest::newRow("the last three lines that held something")
        << "never" << QString() << QList<QByteArray>{"1\n2\n\r\n3\n", "\n4\n5"} << false
        << p + "1\n" + p + "2\n" + p + "\n" + p + "3\n" + p + "\n" + p + "4\n" + p + "5" << QString()
        << QStringList{"3", "4", "5"};
    // The final carriage return ends its line at once, although finish() is not called and a line
    // feed could still follow. Together with the split CRLF above this means that a line feed
    // coming later has to be swallowed.
    QTest::newRow("a lone carriage return ends a line")
        << "^b$" << QString() << QList<QByteArray>{"a\rb\r"} << false << p + "a\n" + p + "b\n"
        << "b" << QStringList{"a", "b"};
}

void BootCheckTest::matchesLines()
{
    QFETCH(QString, pattern);
    QFETCH(QString, serial);
    QFETCH(QList<QByteArray>, reads);
    QFETCH(bool, finished);
    QFETCH(QString, console);
    QFETCH(QString, matched);
    QFETCH(QStringList, lastLines);

    // Naming the pattern alone leaves the seconds and the baud rate at their defaults, which the
    // expression does not depend on.
    BootLineReader reader(BootCheckSettings{pattern}.expression(serial));
    QString shown;
    // Keeps the match of the earliest read that reports one. The reader's matchedLine() is
    // compared with the same text below, so a later matching line must not replace it there
    // either.
    std::optional<QString> firstMatch;
    for (const QByteArray& read : reads) {
        const BootLineReader::Read got = reader.feed(read);
        shown += got.console;
        if (!firstMatch)
            firstMatch = got.matched;
    }
    if (finished) {
        const BootLineReader::Read got = reader.finish();
        shown += got.console;
        if (!firstMatch)
            firstMatch = got.matched;
    }
    QCOMPARE(shown, console);
    QCOMPARE(firstMatch.value_or(QString()), matched);
    QCOMPARE(reader.matchedLine().value_or(QString()), matched);
    QCOMPARE(reader.lastLines(), lastLines);
}

void BootCheckTest::keepsLongLinesBounded()
{
    // A board that never ends its line: all of it shows, only the first 4 KiB is matched and kept.
    BootLineReader reader(BootCheckSettings{QStringLiteral("^x+ END$")}.expression(QString()));
    // 100 reads of 1000 bytes make one line of 100000 characters, far more than the reader keeps
    // of a line.
    const QByteArray chunk(1000, 'x');
    QString shown;
    for (int read = 0; read < 100; ++read)
        shown += reader.feed(chunk).console;
    const BootLineReader::Read ended = reader.feed(" END\nFW-OK\n");
    shown += ended.console;
    // Two prefixes, 100000 x, " END" (4) and its line feed (1), then "FW-OK" (5) and its line feed
    // (1).
    QCOMPARE(shown.size(), BootLineReader::linePrefix().size() * 2 + 100000 + 4 + 1 + 5 + 1);
    QVERIFY(shown.contains(u"xxxx END\n"));
    QVERIFY(!ended.matched); // the end is past what is kept
    // What is kept is the start of the line, cut at exactly maxLineLength. The cut must not carry
    // over: the next line is kept from its own beginning.
    QCOMPARE(reader.lastLines().first(), QString(BootLineReader::maxLineLength, u'x'));
    QCOMPARE(reader.lastLines().last(), QStringLiteral("FW-OK"));
}

// Property: the same bytes read in any pieces give what one read of them all gives (the reference), for
// streams of line ends, broken and split UTF-8 and text that matches.
void BootCheckTest::whereTheReadsEndChangesNothing()
{
    // Pieces that give trouble when cut or joined: both halves of a CRLF, the two bytes of é, the
    // euro sign in two parts, and ff, which is invalid anywhere in UTF-8.
    const QList<QByteArray> pieces{"a",    "FW-OK", "\r",       "\n",   "\r\n", "\xc3",
                                   "\xa9", "\xff",  "\xe2\x82", "\xac", " "};
    // The dot wants exactly one character after FW-OK, so decoding errors change the match: c3 a9
    // joined is one é and matches, while two replacement characters would not.
    const QRegularExpression expression = BootCheckSettings{QStringLiteral("^FW-OK.$")}.expression(QString());
    // A fixed seed gives the same streams on each run, so a failing round can be repeated.
    QRandomGenerator random(20270103);
    for (int round = 0; round < 500; ++round) {
        QByteArray stream;
        // The upper bound is exclusive: 1 to 39 pieces.
        const int length = random.bounded(1, 40);
        for (int piece = 0; piece < length; ++piece)
            stream += pieces[random.bounded(qsizetype(pieces.size()))];

        BootLineReader whole(expression);
        QString wholeConsole = whole.feed(stream).console;
        // A statement of its own, because the operands of a + may be evaluated in either order and
        // finish() must come after feed().
        wholeConsole += whole.finish().console;

        BootLineReader split(expression);
        QString splitConsole;
        for (qsizetype at = 0; at < stream.size();) {
            // Reads of 1 to 4 bytes, capped by what is left. The size is at least 1, so the loop
            // always moves on.
            const qsizetype size = std::min<qsizetype>(random.bounded(1, 5), stream.size() - at);
            splitConsole += split.feed(QByteArrayView(stream).sliced(at, size)).console;
            at += size;
        }
        splitConsole += split.finish().console;

        // Percent-encoding makes line ends and invalid bytes readable in the failure message.
        const QByteArray shown = stream.toPercentEncoding();
        QVERIFY2(splitConsole == wholeConsole, shown.constData());
        QVERIFY2(split.lastLines() == whole.lastLines(), shown.constData());
        QVERIFY2(split.matchedLine() == whole.matchedLine(), shown.constData());
    }
}

void BootCheckTest::patternRefusals_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("refusal");
    // An empty refusal means the pattern is accepted.
    QTest::newRow("usable") << "FW-OK serial={serial}" << QString();
    QTest::newRow("a repetition of the number") << "id={serial}{2}" << QString();
    QTest::newRow("empty")
        << QString() << "The boot check's pattern is empty: it needs the text the board prints when it runs.";
    // Positions count from 1: the pattern has six characters and the error lies just past the
    // last, so it is reported at 7. The words before the position are the regex library's own.
    QTest::newRow("unbalanced") << "FW-(OK"
                                << "The boot check's pattern \"FW-(OK\" is not a valid regular expression: "
                                   "missing closing parenthesis (at character 7).";
}

void BootCheckTest::patternRefusals()
{
    QFETCH(QString, pattern);
    QFETCH(QString, refusal);
    QCOMPARE(BootCheckSettings::patternProblem(pattern), refusal);
}

void BootCheckTest::jobSection_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("baud");

    QTest::newRow("whole") << QByteArray(
                                  R"({"pattern": "FW-OK serial={serial}", "seconds": 20, "baud": 57600})")
                           << QString() << "FW-OK serial={serial}" << 20 << 57600;
    // Fields left out take the defaults, 10 s and 115200 baud.
    QTest::newRow("defaults") << QByteArray(R"({"pattern": "FW-OK"})") << QString() << "FW-OK" << 10
                              << 115200;
    // From here on the rows expect a refusal; jobSection() returns before it looks at the last
    // three columns, which are mere fillers.
    QTest::newRow("empty section")
        << QByteArray("{}") << "bootCheck.pattern is missing: the boot check needs the text the board prints."
        << QString() << 0 << 0;
    // The pattern is valid, so the refusal is due to the unknown name alone: a misspelt field must
    // not be passed over in silence.
    QTest::newRow("unknown field")
        << QByteArray(R"({"pattern": "x", "timeout": 3})")
        << "bootCheck.timeout is not a field of the boot check (it has pattern, seconds and baud)."
        << QString() << 0 << 0;
    QTest::newRow("pattern not a text")
        << QByteArray(R"({"pattern": 3})") << "bootCheck.pattern must be a text." << QString() << 0 << 0;
    // The refusal of patternProblem() is passed on with the field's name in front.
    QTest::newRow("invalid pattern")
        << QByteArray(R"({"pattern": "a["})")
        << "bootCheck.pattern: The boot check's pattern \"a[\" is not a valid regular expression: missing "
           "terminating ] for character class (at character 3)."
        << QString() << 0 << 0;
    QTest::newRow("seconds not whole") << QByteArray(R"({"pattern": "x", "seconds": 2.5})")
                                       << "bootCheck.seconds must be a whole number." << QString() << 0 << 0;
    QTest::newRow("seconds a text") << QByteArray(R"({"pattern": "x", "seconds": "10"})")
                                    << "bootCheck.seconds must be a whole number." << QString() << 0 << 0;
    // 0 and the 601 of the next row lie just outside the range of 1 to 600.
    QTest::newRow("seconds zero") << QByteArray(R"({"pattern": "x", "seconds": 0})")
                                  << "bootCheck.seconds: The boot check waits 1 to 600 s, not 0 s."
                                  << QString() << 0 << 0;
    QTest::newRow("seconds too many")
        << QByteArray(R"({"pattern": "x", "seconds": 601})")
        << "bootCheck.seconds: The boot check waits 1 to 600 s, not 601 s." << QString() << 0 << 0;
    QTest::newRow("baud too low") << QByteArray(R"({"pattern": "x", "baud": 299})")
                                  << "bootCheck.baud: The boot check's baud rate is 300 to 2000000, not 299."
                                  << QString() << 0 << 0;
    // 1e12 has no fraction, but it is larger than the int the setting is held in, so it gets the
    // refusal for the type and not the one for the range.
    QTest::newRow("baud huge") << QByteArray(R"({"pattern": "x", "baud": 1e12})")
                               << "bootCheck.baud must be a whole number." << QString() << 0 << 0;
}

void BootCheckTest::jobSection()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, refusal);
    QFETCH(QString, pattern);
    QFETCH(int, seconds);
    QFETCH(int, baud);

    // object() of a text that does not parse is an empty object, so a typing error in a row's JSON
    // would show up as a missing pattern.
    const auto read = BootCheckSettings::fromJobSection(QJsonDocument::fromJson(json).object());
    if (!refusal.isEmpty()) {
        QVERIFY(std::holds_alternative<QString>(read));
        QCOMPARE(std::get<QString>(read), refusal);
        return;
    }
    // std::get throws when the other alternative is held, so the kind is checked first.
    QVERIFY(std::holds_alternative<BootCheckSettings>(read));
    // The parentheses keep the macro from taking the commas inside the braces as separators of its
    // arguments.
    QCOMPARE(std::get<BootCheckSettings>(read), (BootCheckSettings{pattern, seconds, baud}));
}

void BootCheckTest::jobSectionRoundTrip()
{
    // 25 s and 9600 baud both differ from the defaults, so a field lost on the way out or back
    // would be noticed.
    const BootCheckSettings settings{QStringLiteral("^FW-OK serial={serial}$"), 25, 9600};
    // QJsonObject keeps its keys sorted, hence baud, pattern, seconds.
    QCOMPARE(QJsonDocument(settings.toJobSection()).toJson(QJsonDocument::Compact),
             QByteArray(R"({"baud":9600,"pattern":"^FW-OK serial={serial}$","seconds":25})"));
    const auto read = BootCheckSettings::fromJobSection(settings.toJobSection());
    QVERIFY(std::holds_alternative<BootCheckSettings>(read));
    QCOMPARE(std::get<BootCheckSettings>(read), settings);
}

void BootCheckTest::resultTexts_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("lastLines");
    QTest::addColumn<QString>("reason");

    // Neither a pass nor a cancelled check is a failure, so both give no reason.
    QTest::newRow("passed") << int(Outcome::Passed) << QStringList{"FW-OK"} << QString();
    QTest::newRow("cancelled") << int(Outcome::Cancelled) << QStringList{} << QString();
    QTest::newRow("nothing printed") << int(Outcome::NoMatch) << QStringList{}
                                     << "flashed, but the board did not print a line matching FW-OK serial=7 "
                                        "within 10 s; it printed nothing";
    // Quotes inside a line are shown as they are, without escaping.
    QTest::newRow("other lines")
        << int(Outcome::NoMatch) << QStringList{"a", "b \"c\"", "d"}
        << "flashed, but the board did not print a line matching FW-OK serial=7 within 10 s; its last lines: "
           "\"a\", \"b \"c\"\", \"d\"";
    // 5000 characters are cut to 159 and an ellipsis, 160 in all.
    QTest::newRow("a long line is quoted in part")
        << int(Outcome::NoMatch) << QStringList{QString(5000, u'x')}
        << "flashed, but the board did not print a line matching FW-OK serial=7 within 10 s; its last lines: "
           "\"" +
               QString(159, u'x') + QStringLiteral("…\"");
    // The line the board printed is left out here: last lines belong to the reason for a missing
    // match.
    QTest::newRow("unplugged") << int(Outcome::Unplugged) << QStringList{"a"}
                               << "flashed, but the board was unplugged during the boot check";
    QTest::newRow("port failed")
        << int(Outcome::PortFailed) << QStringList{}
        << "flashed, but the boot check could not read /dev/ttyACM0: Permission denied";
}

void BootCheckTest::resultTexts()
{
    QFETCH(int, outcome);
    QFETCH(QStringList, lastLines);
    QFETCH(QString, reason);

    // All fields are filled whatever the outcome, so a row also shows which of them its reason
    // leaves out.
    BootCheckResult result;
    result.outcome = Outcome(outcome);
    result.lastLines = lastLines;
    // patternShown() puts the serial 7 into the text for people to read, giving FW-OK serial=7.
    result.pattern =
        BootCheckSettings{QStringLiteral("FW-OK serial={serial}")}.patternShown(QStringLiteral("7"));
    result.seconds = 10;
    result.port = QStringLiteral("/dev/ttyACM0");
    result.portError = QStringLiteral("Permission denied");
    result.matchedLine = QStringLiteral("FW-OK serial=7");
    QCOMPARE(result.failureReason(), reason);
    // The passed text is built from matchedLine alone and is the same for all the outcomes.
    QCOMPARE(result.passedText(), QStringLiteral("Boot check passed: the board printed \"FW-OK serial=7\""));
}

// Runs on a QCoreApplication, so no display is needed. The moc file has to be included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(BootCheckTest)
#include "tst_BootCheck.moc"
