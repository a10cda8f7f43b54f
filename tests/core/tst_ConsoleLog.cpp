#include "core/ConsoleLog.h"
#include "core/ConsoleText.h"
#include "core/WindowState.h"

#include <QTest>

namespace {
const QTime fixedTime(15, 7, 42);
}

class ConsoleLogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void entryRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("entry");
        const QString ts = QStringLiteral("[T] ");
        QTest::newRow("ordinary line") << "Detecting Arduino boards..." << ts + "Detecting Arduino boards...\n";
        QTest::newRow("banner with leading line feed")
            << "\n=== Upload Complete ===" << ts + "\n=== Upload Complete ===\n";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("two letters") << "OK" << "OK";
        QTest::newRow("single line break") << "\n" << "\n";
        QTest::newRow("dot padded by blanks") << "  .  " << "  .  ";
        QTest::newRow("tabs and no-break spaces do not count") << "\t\u00A0ab\u3000\t" << "\t\u00A0ab\u3000\t";
        QTest::newRow("three characters") << "abc" << ts + "abc\n";
        QTest::newRow("blanks kept inside the entry") << "  abc  " << ts + "  abc  \n";
        QTest::newRow("line breaks count as characters") << "a\n\n" << ts + "a\n\n\n";
        QTest::newRow("CRLF is one character") << "a\r\n" << "a\r\n";
        QTest::newRow("progress bar") << "Writing | ################ | 100%" << "Writing | ################ | 100%\n";
        QTest::newRow("bar alone gets a timestamp") << "a | b" << ts + "a | b\n";
        QTest::newRow("hash alone gets a timestamp") << "# comment" << ts + "# comment\n";
        QTest::newRow("several lines, one timestamp") << "first\nsecond\nthird" << ts + "first\nsecond\nthird\n";
        // e + combining acute + flag: four code points, three UTF-16 units too many, two graphemes.
        QTest::newRow("combining mark and flag are two characters")
            << QStringLiteral("e\u0301\U0001F1E9\U0001F1EA") << QStringLiteral("e\u0301\U0001F1E9\U0001F1EA");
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
        WindowState state;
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

    void consecutiveEntriesJoinAsTheRulesSay()
    {
        WindowState state;
        ConsoleLog console(state, [] { return fixedTime; });
        console.appendToConsole(QStringLiteral("OK"));
        console.appendToConsole(QStringLiteral("ready now"));
        console.appendToConsole(QString());
        console.appendRawOutput(QStringLiteral("raw line\r\n"));
        QString shown = state.consoleOutput();
        shown.replace(QChar(0x202F), u' ');
        QCOMPARE(shown, QStringLiteral("OK[3:07:42 PM] ready now\nraw line\n"));
    }

    void rawEntryRules_data()
    {
        QTest::addColumn<QString>("chunk");
        QTest::addColumn<QString>("entry");
        QTest::newRow("line feeds only") << "\n\n" << "";
        QTest::newRow("CRLF only") << "\r\n" << "";
        QTest::newRow("one line") << "Downloading...\n" << "Downloading...\n";
        QTest::newRow("two CRLF lines keep the inner break") << "one\r\ntwo\r\n" << "one\r\ntwo\n";
        QTest::newRow("leading blanks kept") << "  indented\n" << "  indented\n";
        QTest::newRow("no final newline") << "42%" << "42%\n";
        QTest::newRow("leading newlines removed") << "\n\nabc" << "abc\n";
        QTest::newRow("whole newline set") << "\u000B\u000C\u0085\u2028x\u2029" << "x\n";
        QTest::newRow("trailing tab stays") << "x\t\n" << "x\t\n";
    }

    void rawEntryRules()
    {
        QFETCH(QString, chunk);
        QFETCH(QString, entry);
        QCOMPARE(ConsoleText::rawEntryFor(chunk), entry);
    }
};

QTEST_GUILESS_MAIN(ConsoleLogTest)
#include "tst_ConsoleLog.moc"
