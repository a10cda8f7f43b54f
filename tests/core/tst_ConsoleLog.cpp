/*
 * Checks how the console log turns messages and program output into a transcript: which entries
 * get a time stamp, how the time reads in different locales, and how carriage returns redraw a
 * line. An application message goes through appendToConsole(); program output goes through a
 * Stream, opened with openStream(), fed by appendStreamed() and closed with endStream(), which
 * also ends a line left open. All writers share one ConsoleTranscript, so a test can let them
 * interrupt one another. Stream results are compared both with written-out transcripts and with
 * the lines terminalLines() gives for the same text.
 */
#include "ConsoleStreamCases.h"
#include "TerminalReference.h"
#include "Transcript.h"
#include "core/ConsoleLog.h"
#include "core/ConsoleText.h"
#include "core/ConsoleTranscript.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// An afternoon time tells the 12-hour form (3) from the 24-hour one (15), and hour, minute and
// second are all different numbers.
const QTime fixedTime(15, 7, 42);

// The format with its quoted literal text taken out, leaving only the field letters and separators.
QString unquoted(const QString& format)
{
    // Each quote switches between literal and field text, so "'at' h:mm" becomes " h:mm". A
    // doubled quote switches twice and vanishes.
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted)
            result += c;
    }
    return result;
}

// Qt's en_US data may separate "PM" with a narrow no-break space.
QString withPlainBlanks(QString text)
{
    return text.replace(QChar(0x202F), u' ');
}

// The lines a transcript shows, each without the time stamp `stamp` at its start.
QStringList shownLines(const QString& transcript, const QString& stamp)
{
    // A closing line feed makes split() return an empty last item, which is dropped: "a\n" gives
    // one line, "a\n\n" gives two. An empty transcript also splits into one empty item, so last()
    // is valid and the result is an empty list.
    QStringList lines = transcript.split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        // Takes off one stamp per line. A second one stays in the text, where a comparison will
        // find it.
        if (!stamp.isEmpty() && line.startsWith(stamp))
            line.remove(0, stamp.size());
    }
    return lines;
}

bool isAsciiLetter(QChar c)
{
    // QChar::isLetter() would accept letters of any script, while the letters that stand for
    // fields in a time format are ASCII.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// An opening bracket of any script followed, after nothing but blanks, by a closing one.
bool hasEmptyBrackets(const QString& text)
{
    // "( )" counts as empty and "(x)" does not. Brackets are recognised by Unicode category, so
    // the full-width ones of East Asian locales are covered as well.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].category() != QChar::Punctuation_Open)
            continue;
        qsizetype next = i + 1;
        while (next < text.size() && text[next].isSpace())
            ++next;
        if (next < text.size() && text[next].category() == QChar::Punctuation_Close)
            return true;
    }
    return false;
}

bool hasBalancedBrackets(const QString& text)
{
    // Compares the number of opening and closing marks; which kinds they are and in what order
    // they come does not matter.
    const auto count = [&](QChar::Category category) {
        return std::count_if(text.begin(), text.end(), [&](QChar c) { return c.category() == category; });
    };
    return count(QChar::Punctuation_Open) == count(QChar::Punctuation_Close);
}

// A blank or a punctuation mark left dangling at either end. The locale's own words may end in one:
// a day period (pa_IN "ਬਾ.ਦੁ.", bo_IN "ཕྱི་དྲོ་") or an abbreviation after a letter (bg_BG "15:07:42 ч.").
bool hasLooseEnd(QString text, const QLocale& locale)
{
    // The locale's day period may itself end in a mark, so it is replaced by PM first: "3:07:42
    // p.m." is judged as "3:07:42 PM".
    text.replace(locale.pmText(), QStringLiteral("PM"), Qt::CaseInsensitive);
    const auto loose = [](QChar c) { return c.isSpace() || c.isPunct(); };
    // An empty text counts as loose, and testing for it first keeps front() and back() from being
    // called on nothing.
    if (text.isEmpty() || loose(text.front()))
        return true;
    // A full stop right after a letter belongs to an abbreviation, as in "42 ч."; after a digit,
    // as in "42.", it is left over. The size check protects the look at the last but one
    // character.
    const bool abbreviation = text.size() > 1 && text.back() == u'.' && text[text.size() - 2].isLetter();
    return loose(text.back()) && !abbreviation;
}
} // namespace

class ConsoleLogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Stamps follow the default locale, so it is fixed here for the tests that compare them
    // literally.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void entryRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("entry");
        // entryRules() passes a plain T as the time; the brackets and the blank after it are added
        // by entryFor().
        const QString ts = QStringLiteral("[T] ");
        QTest::newRow("ordinary line")
            << "Detecting Arduino boards..." << ts + "Detecting Arduino boards...\n";
        // The stamp comes before the leading line feed, so it stands alone on the line above the
        // banner.
        QTest::newRow("banner with leading line feed")
            << "\n=== Upload Complete ===" << ts + "\n=== Upload Complete ===\n";
        QTest::newRow("empty") << ""
                               << "";
        // Fewer than three characters, counted without surrounding blanks: the text is passed on
        // as it is, with neither stamp nor line feed.
        QTest::newRow("two letters") << "OK"
                                     << "OK";
        QTest::newRow("single line break") << "\n"
                                           << "\n";
        QTest::newRow("dot padded by blanks") << "  .  "
                                              << "  .  ";
        // Tab, no-break space and ideographic space are all trimmed for the count, which leaves
        // the two letters. The entry itself keeps them.
        QTest::newRow("tabs and no-break spaces do not count") << "\t\u00A0ab\u3000\t"
                                                               << "\t\u00A0ab\u3000\t";
        // Three characters are the least that makes a full entry.
        QTest::newRow("three characters") << "abc" << ts + "abc\n";
        QTest::newRow("blanks kept inside the entry") << "  abc  " << ts + "  abc  \n";
        // Line breaks are not trimmed as blanks are: one letter and two line feeds make three, and
        // the entry still gets a line feed of its own.
        QTest::newRow("line breaks count as characters") << "a\n\n" << ts + "a\n\n\n";
        // The letter and one CRLF make two characters, one too few. Counted as three, it would
        // have got a stamp.
        QTest::newRow("CRLF is one character") << "a\r\n"
                                               << "a\r\n";
        // A text with both a bar and a hash is taken for a progress bar: it gets a line feed but
        // no stamp. The next two rows show that one of the marks is not enough.
        QTest::newRow("progress bar") << "Writing | ################ | 100%"
                                      << "Writing | ################ | 100%\n";
        QTest::newRow("bar alone gets a timestamp") << "a | b" << ts + "a | b\n";
        QTest::newRow("hash alone gets a timestamp") << "# comment" << ts + "# comment\n";
        QTest::newRow("several lines, one timestamp")
            << "first\nsecond\nthird" << ts + "first\nsecond\nthird\n";
        // e + combining acute + flag: four code points, three UTF-16 units too many, two graphemes.
        QTest::newRow("combining mark and flag are two characters")
            << QStringLiteral("e\u0301\U0001F1E9\U0001F1EA") << QStringLiteral("e\u0301\U0001F1E9\U0001F1EA");
        // Six code points in twelve UTF-16 units, but three visible characters, which is just
        // enough for a stamp.
        QTest::newRow("three flags are three characters")
            << QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9")
            << ts + QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9\n");
    }

    void entryRules()
    {
        QFETCH(QString, text);
        QFETCH(QString, entry);
        QCOMPARE(ConsoleText::entryFor(text, QStringLiteral("T")), entry);
    }

    void timestampIsTheLocaleTimeOfDayWithSeconds()
    {
        ConsoleTranscript state;
        // The log asks this function for the time, so the expected stamp does not depend on when
        // the test runs.
        ConsoleLog console(state, [] { return fixedTime; });
        console.appendToConsole(QStringLiteral("Detecting Arduino boards..."));
        // Qt's en_US data may separate "PM" with a narrow no-break space.
        QString shown = state.consoleOutput();
        shown.replace(QChar(0x202F), u' ');
        QCOMPARE(shown, QStringLiteral("[3:07:42 PM] Detecting Arduino boards...\n"));
    }

    void timeFormatDropsTheTimeZone_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        // This locale's long format ends in the time zone; what is expected is the time and day
        // period without a blank after them.
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "3:07:42 PM";
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "15:07:42";
        QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "15:07:42";
    }

    void timeFormatDropsTheTimeZone()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QString shown = locale.toString(fixedTime, ConsoleText::timeOfDayFormat(locale));
        shown.replace(QChar(0x202F), u' ');
        QCOMPARE(shown, expected);
    }

    // Here the zone comes with brackets, a comma or a blank that must go too, while the locale's
    // own words stay. The expected texts rest on the locale data built into Qt, so a new Qt may
    // call for other rows or values.
    void timeFormatDropsTheTimeZoneWithItsFrame_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("parentheses, ca_ES") << QLocale(QLocale::Catalan, QLocale::Spain) << "15:07:42";
        QTest::newRow("comma, be_BY") << QLocale(QLocale::Belarusian, QLocale::Belarus) << "15:07:42";
        QTest::newRow("comma after the day period, sq_AL")
            << QLocale(QLocale::Albanian, QLocale::Albania) << "3:07:42 E PASDITES";
        // The script has to be named, because Hong Kong has locale data in more than one.
        QTest::newRow("square brackets, zh_HK")
            << QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::HongKong) << "下午3:07:42";
        QTest::newRow("flexible day period, zh_TW")
            << QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan) << "下午3:07:42";
        // With the zone in front, the blank between it and the hour is what could be left over.
        QTest::newRow("zone first, zh_CN") << QLocale(QLocale::Chinese, QLocale::China) << "15:07:42";
        QTest::newRow("own abbreviation kept, bg_BG")
            << QLocale(QLocale::Bulgarian, QLocale::Bulgaria) << "15:07:42 ч.";
        // The word is quoted text in the format: its letters must be neither taken for fields nor
        // removed.
        QTest::newRow("own words kept, nds_DE")
            << QLocale(QLocale::LowGerman, QLocale::Germany) << "Klock 15.07:42";
    }

    void timeFormatDropsTheTimeZoneWithItsFrame()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QString shown = locale.toString(fixedTime, ConsoleText::timeOfDayFormat(locale));
        shown.replace(QChar(0x202F), u' ');
        QCOMPARE(shown, expected);
    }

    void timeFormatInEveryLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        const QList<QLocale> locales =
            QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        // Without any locale the test would have no rows to check.
        QVERIFY(!locales.isEmpty());
        for (const QLocale& locale : locales) {
            // zh_HK comes in two scripts, so the script code keeps the row names apart.
            const QString name = locale.name() + u'/' + QLocale::scriptToCode(locale.script());
            QTest::newRow(qPrintable(name)) << locale;
        }
    }

    void timeFormatInEveryLocale()
    {
        QFETCH(QLocale, locale);
        const QString format = ConsoleText::timeOfDayFormat(locale);
        const QString stamp = locale.toString(fixedTime, format);
        // Shown with any failure, because the row name alone does not tell what the format was or
        // what it gave.
        const QByteArray shown = ("format \"" + format + "\" gives \"" + stamp + '"').toUtf8();

        // Only fields Qt knows are left, so no pattern letter (ASCII, unquoted) is printed as it stands.
        const QString fields = unquoted(format);
        // Marks and letters of other scripts pass; an ASCII letter outside quotes must be an hour,
        // minute, second, millisecond or day period field. A zone letter left behind fails here.
        QVERIFY2(
            std::all_of(fields.begin(), fields.end(),
                        [](QChar c) { return !isAsciiLetter(c) || QStringView(u"hHmsaApPz").contains(c); }),
            shown.constData());
        // Guards against removing too much: hour, minute and second must all still be there.
        QVERIFY2(fields.contains(u'h', Qt::CaseInsensitive) && fields.contains(u'm') && fields.contains(u's'),
                 shown.constData());
        // A 12-hour locale keeps its day period ('B' is CLDR's flexible one).
        const QString longFields = unquoted(locale.timeFormat(QLocale::LongFormat));
        // The locale's full format decides whether a day period is due. Quoted words are taken out
        // first, since an a inside one would look like the field.
        if (longFields.contains(u'a', Qt::CaseInsensitive) || longFields.contains(u'B'))
            QVERIFY2(stamp.contains(locale.pmText(), Qt::CaseInsensitive), shown.constData());

        // Minutes and seconds in the locale's own digits; the hour in its 24- or 12-hour form.
        QVERIFY2(stamp.contains(locale.toString(7)) && stamp.contains(locale.toString(42)),
                 shown.constData());
        // Either form of the hour will do. contains() also accepts a padded hour, as 03 holds the
        // 3.
        QVERIFY2(stamp.contains(locale.toString(15)) || stamp.contains(locale.toString(3)),
                 shown.constData());

        // The last three checks look for what a removed zone can leave behind: an empty pair of
        // brackets, half a pair, or a blank or comma at an end.
        QVERIFY2(!hasEmptyBrackets(stamp), shown.constData());
        QVERIFY2(hasBalancedBrackets(stamp), shown.constData());
        QVERIFY2(!hasLooseEnd(stamp, locale), shown.constData());
    }

    void consecutiveEntriesJoinAsTheRulesSay()
    {
        ConsoleTranscript state;
        ConsoleLog console(state, [] { return fixedTime; });
        // Two letters are written without a line feed, so the next entry follows on the same line,
        // stamp included. The empty entry adds nothing, and the stream without stamps turns its
        // CRLF into a line feed.
        console.appendToConsole(QStringLiteral("OK"));
        console.appendToConsole(QStringLiteral("ready now"));
        console.appendToConsole(QString());
        ConsoleLog::Stream raw = console.openStream(ConsoleLog::Stamps::None);
        console.appendStreamed(raw, QStringLiteral("raw line\r\n"));
        QCOMPARE(withPlainBlanks(state.consoleOutput()),
                 QStringLiteral("OK[3:07:42 PM] ready now\nraw line\n"));
    }

    // The shell runner's streams, in the pieces they arrive in, which may split anywhere.
    void rawStreamShowsWhatATerminalShows_data()
    {
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QString>("transcript");

        // One line drawn 60 times over. %1 takes the number, and the per cent sign after it is
        // literal.
        QStringList download{"Downloading packages...\n"};
        for (int percent = 0; percent < 60; ++percent)
            download << QStringLiteral("\rarduino:avr-gcc@7.3.0 %1%").arg(percent);
        // The return before the closing text wipes the last update, 59%, so no trace of the 60
        // updates is left.
        QTest::newRow("60 updates, then the line is printed over")
            << (download + QStringList{"\rarduino:avr-gcc@7.3.0 downloaded\n", "next\n"})
            << "Downloading packages...\narduino:avr-gcc@7.3.0 downloaded\nnext\n";
        // Without a return the closing text goes on after the last update, as on a terminal.
        QTest::newRow("60 updates, then the closing text on the same line")
            << (download + QStringList{"arduino:avr-gcc downloaded\n"})
            << "Downloading packages...\narduino:avr-gcc@7.3.0 59%arduino:avr-gcc downloaded\n";
        QTest::newRow("two downloads, one line each")
            << QStringList{"\rA 1%", "\rA 99%", "\rA downloaded\n", "\rB 1%", "\rB 99%", "\rB downloaded\n"}
            << "A downloaded\nB downloaded\n";
        // The expected line feed is not in the chunks: endStream() adds it to a line still open.
        // This holds for the other rows that end in mid-line.
        QTest::newRow("updates in one chunk") << QStringList{"\r10%\r20%", "\r30%"} << "30%\n";
        QTest::newRow("an update split in the middle")
            << QStringList{"\rDownloading pack", "ages... 12%", "\rDownloading pack", "ages... 13%"}
            << "Downloading packages... 13%\n";
        // A return on its own only marks the line for redrawing. The old text goes when new text
        // arrives, here 20% in place of 10%; in the next row a line feed comes instead and 10%
        // stays.
        QTest::newRow("a return alone moves to the line's start")
            << QStringList{"\r10%", "\r", "20%"} << "20%\n";
        QTest::newRow("a return with nothing after it changes nothing")
            << QStringList{"\r10%", "\r", "\n", "next\n"} << "10%\nnext\n";
        QTest::newRow("a line feed ends the redrawn line")
            << QStringList{"\r50%", "\n", "\r1%", "\r2%"} << "50%\n2%\n";
        QTest::newRow("a first state is redrawn like the others")
            << QStringList{"0%", "\r1%", "\r2%"} << "2%\n";
        // The return comes when the line is already ended, so it belongs to the new, empty line
        // and cannot reach "done".
        QTest::newRow("lines with their own line feeds are never redrawn")
            << QStringList{"done\n", "\r1%"} << "done\n1%\n";
        QTest::newRow("each line of a chunk keeps its final state")
            << QStringList{"a 1%\ra 2%\nb 1%\rb 2%\n"} << "a 2%\nb 2%\n";
        QTest::newRow("CRLF split across chunks is an ordinary line break")
            << QStringList{"abc\r", "\ndef\n"} << "abc\ndef\n";
        QTest::newRow("CRLF at the end of a chunk") << QStringList{"abc\r\n", "def"} << "abc\ndef\n";
        QTest::newRow("CRLF lines in one chunk") << QStringList{"one\r\ntwo\r\n"} << "one\ntwo\n";
        QTest::newRow("pieces without line breaks are one line") << QStringList{"42%", "43%"} << "42%43%\n";
        // Splitting at an empty separator gives an empty item, the 33 characters and another empty
        // item; mid(1, 33) keeps the characters.
        QTest::newRow("an error one character at a time")
            << QString("curl: (6) Could not resolve host\n").split(QString()).mid(1, 33)
            << "curl: (6) Could not resolve host\n";
        QTest::newRow("line feeds alone are empty lines")
            << QStringList{"a\n", "\n", "\n", "b\n"} << "a\n\n\nb\n";
        QTest::newRow("leading blanks and a trailing tab stay")
            << QStringList{"  indented\t\n"} << "  indented\t\n";
        // Vertical tab, form feed and the paragraph separator do not begin a new line.
        QTest::newRow("other line separators are text")
            << QStringList{"\u000B\u000Cx\u2029\n"} << "\u000B\u000Cx\u2029\n";
    }

    void rawStreamShowsWhatATerminalShows()
    {
        QFETCH(QStringList, chunks);
        QFETCH(QString, transcript);
        ConsoleTranscript state;
        ConsoleLog console(state, [] { return fixedTime; });
        // Listens for the signal of a transcript replaced as a whole. Output from a stream must
        // not cause it, however often a line is redrawn.
        QSignalSpy replacedWhole(&state, &ConsoleTranscript::consoleOutputReplaced);
        ConsoleLog::Stream stream = console.openStream(ConsoleLog::Stamps::None);
        for (const QString& chunk : chunks)
            console.appendStreamed(stream, chunk);
        // Must come before the comparison, since the rows expect the last line to be ended.
        console.endStream(stream);
        QCOMPARE(state.consoleOutput(), transcript);
        QCOMPARE(replacedWhole.count(), 0);
        // Checks the row as well as the log: a transcript written out wrongly would not agree with
        // the terminal's lines for the same text.
        QCOMPARE(shownLines(state.consoleOutput(), QString()), terminalLines(chunks.join(QString())));
    }

    // The tool runner's streams: one time stamp at the first line that begins in a piece, none inside a
    // line; a redrawn line keeps the stamp of when it began. Each stamp reads the next second.
    void toolStreamShowsWhatATerminalShows_data()
    {
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QString>("transcript");
        // These cases are used again below, where they are cut at all positions.
        for (const ConsoleStreamCase& row : consoleStreamCases())
            QTest::newRow(row.name) << row.chunks << row.transcript;
        QTest::newRow("updates redraw the line they began")
            << QStringList{"\rDownloading 1%", "\rDownloading 2%", "\rDownloading 3%"}
            << "[T] Downloading 3%\n";
        // A redraw within one piece keeps the one stamp, and the second piece brings its own
        // because a line begins in it.
        QTest::newRow("updates within one piece")
            << QStringList{"a 1%\ra 2%\ra 3%\n", "next\n"} << "[T] a 3%\n[T] next\n";
        // The stamp of the first piece went to "first", so "second" began without one, and
        // redrawing it in a later piece does not add any.
        QTest::newRow("a later line of a piece is redrawn without a stamp")
            << QStringList{"first\n\rsecond 1%", "\rsecond 2%"} << "[T] first\nsecond 2%\n";
        QTest::newRow("the return at the end of one piece, other text in the next")
            << QStringList{"abc 1%\r", "abc 2%"} << "[T] abc 2%\n";
        // Bars and hashes together mark a progress bar, which goes without a stamp here as in a
        // single entry.
        QTest::newRow("a progress bar redrawn keeps going without a stamp")
            << QStringList{"\rWriting | #### | 10%", "\rWriting | ######## | 100%"}
            << "Writing | ######## | 100%\n";
        // The second piece begins by finishing an open line, so its stamp goes to the line after
        // that and not to the start of the piece.
        QTest::newRow("a piece that ends one line and begins the next")
            << QStringList{"avrdude: Version 6.3, compiled on", " Jan 17 2020\nCopyright (c) Brian Dean\n"}
            << "[T] avrdude: Version 6.3, compiled on Jan 17 2020\n[T] Copyright (c) Brian Dean\n";
    }

    void toolStreamShowsWhatATerminalShows()
    {
        QFETCH(QStringList, chunks);
        QFETCH(QString, transcript);
        ConsoleTranscript state;
        int calls = 0;
        // The counter is captured by reference and declared before the log, so it outlives the
        // function that uses it.
        ConsoleLog console(state, [&calls] { return fixedTime.addSecs(calls++); });
        ConsoleLog::Stream stream = console.openStream(ConsoleLog::Stamps::PerEntry);
        for (const QString& chunk : chunks)
            console.appendStreamed(stream, chunk);
        console.endStream(stream);
        // Masking turns all stamps into [T]: what is compared is where they stand, not the times
        // they show.
        QCOMPARE(maskTimestamps(state.consoleOutput()), transcript);
        QCOMPARE(shownLines(maskTimestamps(state.consoleOutput()), QStringLiteral("[T] ")),
                 terminalLines(chunks.join(QString())));
    }

    // However a stream is cut, both runners' consoles show the lines a terminal shows, and time stamps
    // stand only at the starts of lines.
    void everySplitPointShowsWhatATerminalShows_data()
    {
        QTest::addColumn<QString>("stream");
        QTest::newRow("short mixed text") << "ab\r\ncd\rEF\n\nOK\rprogress 1%\rprogress 2%\r\n|#|\rlast\r";
        // Returns and line feeds in mixed runs, so that cuts fall between a return and the line
        // feed that may or may not belong to it.
        QTest::newRow("returns next to line feeds") << "\r\r\n\n\rx\r\r\ny\n\r";
        for (const ConsoleStreamCase& row : consoleStreamCases())
            QTest::newRow(row.name) << row.chunks.join(QString());
    }

    void everySplitPointShowsWhatATerminalShows()
    {
        QFETCH(QString, stream);
        const QStringList expected = terminalLines(stream);
        // Built as the log builds it, for the fixed clock and the default locale, because the
        // stamps are searched for literally here and not masked.
        const QString stamp = u'[' + QLocale().toString(fixedTime, ConsoleText::timeOfDayFormat(QLocale())) +
                              QStringLiteral("] ");
        // Takes all pairs with first <= second, so pieces may be empty and the uncut stream is
        // among them. A stream of 2 characters gives 6 pairs, each run with and without stamps;
        // the work grows with the square of the length, so rows should stay short.
        for (qsizetype first = 0; first <= stream.size(); ++first) {
            for (qsizetype second = first; second <= stream.size(); ++second) {
                const QStringList chunks{stream.first(first), stream.sliced(first, second - first),
                                         stream.sliced(second)};
                const QByteArray where = QStringLiteral("split at %1 and %2").arg(first).arg(second).toUtf8();
                for (const ConsoleLog::Stamps stamps :
                     {ConsoleLog::Stamps::PerEntry, ConsoleLog::Stamps::None}) {
                    ConsoleTranscript state;
                    ConsoleLog console(state, [] { return fixedTime; });
                    ConsoleLog::Stream written = console.openStream(stamps);
                    for (const QString& chunk : chunks)
                        console.appendStreamed(written, chunk);
                    console.endStream(written);
                    const QString transcript = state.consoleOutput();
                    // After endStream() the transcript is either empty or ends in a line feed.
                    QVERIFY2(transcript.isEmpty() || transcript.endsWith(u'\n'), where.constData());
                    QVERIFY2(shownLines(transcript, stamp) == expected, where.constData());
                    // shownLines() has already removed one stamp from the start of each line, so
                    // any that is left stands inside a line or is doubled.
                    QVERIFY2(!shownLines(transcript, stamp).join(u'\n').contains(stamp), where.constData());
                }
            }
        }
    }

    void aLineIsRedrawnOnlyByTheWriterThatLeftItOpen()
    {
        ConsoleTranscript state;
        ConsoleLog console(state, [] { return fixedTime; });
        ConsoleLog::Stream raw = console.openStream(ConsoleLog::Stamps::None);
        console.appendToConsole(QStringLiteral("This will take 1-2 minutes..."));
        console.appendStreamed(raw, QStringLiteral("\rDownloading 1%"));
        console.appendStreamed(raw, QStringLiteral("\rDownloading 2%"));
        // The message begins with a return but comes from another writer: it must end the stream's
        // line instead of wiping it. For the same reason the stream's next update begins a line of
        // its own and leaves the error standing.
        console.appendToConsole(QStringLiteral("\rError installing AVR core: gone"));
        console.appendStreamed(raw, QStringLiteral("\rDownloading 3%"));
        console.endStream(raw);
        QCOMPARE(maskTimestamps(state.consoleOutput()),
                 QStringLiteral(
                     "[T] This will take 1-2 minutes...\nDownloading 2%\n[T] Error installing AVR core: "
                     "gone\nDownloading 3%\n"));

        // Replacing the transcript (an installation empties it) ends the line too.
        ConsoleLog::Stream next = console.openStream(ConsoleLog::Stamps::None);
        console.appendStreamed(next, QStringLiteral("\rDownloading 4%"));
        // The open line vanishes with the old text. A stream that still remembered where it began
        // would now try to replace text that is no longer there.
        state.setConsoleOutput(QString());
        console.appendStreamed(next, QStringLiteral("\rDownloading 5%"));
        // No line feed at the end, because this stream is not closed.
        QCOMPARE(state.consoleOutput(), QStringLiteral("Downloading 5%"));
    }

    // Another writer ends the open line as it stands and whatever redraw was pending on it; what the
    // stream writes next begins a line of its own, and a line feed that only completes the interrupted
    // line adds nothing.
    void anotherWriterEndsTheOpenLine_data()
    {
        QTest::addColumn<QStringList>(
            "steps"); // "entry:" for the application, "out:"/"err:" for a run's streams
        QTest::addColumn<QString>("transcript");
        // The return after 40% was still waiting for new text when the entry came. It is dropped
        // with the line, so 41% does not wipe anything.
        QTest::newRow("an entry while a redraw is pending")
            << QStringList{"out:Downloading 40%\r", "entry:Board detection cancelled",
                           "out:Downloading 41%\r\n"}
            << "[T] Downloading 40%\n[T] Board detection cancelled\n[T] Downloading 41%\n";
        QTest::newRow("an entry between a return and its line feed")
            << QStringList{"out:abc\r", "entry:Board detection cancelled", "out:\ndef\n"}
            << "[T] abc\n[T] Board detection cancelled\n[T] def\n";
        QTest::newRow("an entry in the middle of a line")
            << QStringList{"out:avrdude: wri", "entry:Upload timed out", "out:ting flash\n"}
            << "[T] avrdude: wri\n[T] Upload timed out\n[T] ting flash\n";
        // The two streams count as separate writers: the line on stdout ends the one left open by
        // stderr. The last line feed completes the 90% line that stderr itself has open, so it is
        // not an extra empty line.
        QTest::newRow("a redraw on stderr while stdout prints")
            << QStringList{"err:Uploading 10%\r", "out:stdout line\n", "err:Uploading 90%\r", "err:\n"}
            << "[T] Uploading 10%\n[T] stdout line\n[T] Uploading 90%\n";
        QTest::newRow("an entry never redraws a stream's line")
            << QStringList{"out:Downloading 1%", "entry:\rDetecting Arduino boards..."}
            << "[T] Downloading 1%\n[T] Detecting Arduino boards...\n";
        // The short entry has no line feed of its own, so one is put in before the stream's text.
        // A following entry would have joined it on the same line, as the test of consecutive
        // entries shows.
        QTest::newRow("a short entry left open is not continued by a stream")
            << QStringList{"entry:OK", "out:next line\n"} << "OK\n[T] next line\n";
    }

    void anotherWriterEndsTheOpenLine()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, transcript);
        ConsoleTranscript state;
        ConsoleLog console(state, [] { return fixedTime; });
        ConsoleLog::Stream out = console.openStream(ConsoleLog::Stamps::PerEntry);
        ConsoleLog::Stream err = console.openStream(ConsoleLog::Stamps::PerEntry);
        for (const QString& step : steps) {
            // Takes all that follows the first colon, so colons in the text survive: "out:avrdude:
            // wri" gives "avrdude: wri".
            const QString text = step.section(u':', 1);
            if (step.startsWith(QStringLiteral("entry:")))
                console.appendToConsole(text);
            else
                console.appendStreamed(step.startsWith(QStringLiteral("out:")) ? out : err, text);
        }
        // Both streams are ended although at most one can have the open line; for the other this
        // must add nothing.
        console.endStream(out);
        console.endStream(err);
        QCOMPARE(maskTimestamps(state.consoleOutput()), transcript);
    }

    void aRedrawReplacesOnlyTheLinesTail()
    {
        ConsoleTranscript state;
        ConsoleLog console(state, [] { return fixedTime; });
        ConsoleLog::Stream raw = console.openStream(ConsoleLog::Stamps::None);
        console.appendStreamed(raw, QStringLiteral("Downloading packages...\n"));
        console.appendStreamed(raw, QStringLiteral("\rarduino:avr-gcc 1%"));
        // The spies start after the first update, so they see the signals of the second one only.
        QSignalSpy appended(&state, &ConsoleTranscript::consoleOutputAppended);
        QSignalSpy tailReplaced(&state, &ConsoleTranscript::consoleOutputTailReplaced);
        console.appendStreamed(raw, QStringLiteral("\rarduino:avr-gcc 2%"));
        // A redraw has to be reported as one replaced tail, with no appended text beside it, so
        // that a view can change just that part.
        QCOMPARE(appended.count(), 0);
        QCOMPARE(tailReplaced.count(), 1);
        // The signal carries the position from which the text changed and the text that was taken
        // away. The position is 24, the length of the first line with its line feed, so the
        // finished line is left untouched.
        const qsizetype from = tailReplaced.at(0).at(0).value<qsizetype>();
        QCOMPARE(from, QStringLiteral("Downloading packages...\n").size());
        QCOMPARE(tailReplaced.at(0).at(1).toString(), QStringLiteral("arduino:avr-gcc 1%"));
        // When the signal has arrived, the new text is already in the transcript from that
        // position on.
        QCOMPARE(state.consoleOutput().sliced(from), QStringLiteral("arduino:avr-gcc 2%"));
    }
};

// The log and its transcript need no window, so the core application is enough.
QTEST_GUILESS_MAIN(ConsoleLogTest)
#include "tst_ConsoleLog.moc"
