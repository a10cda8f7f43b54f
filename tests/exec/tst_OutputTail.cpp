/*
 * Checks the bounded tail kept of a long output: it is the end of the text, cut at a line start
 * where one is near, with a count of what was left out. Each text is fed in many chunk sizes and
 * once whole, and the same expectations apply to all the resulting tails.
 */
#include "exec/OutputTail.h"

#include <QTest>

namespace {
// The same text fed whole and in chunks of every size up to `largest` must keep the same tail.
QList<OutputTail> fedInEveryChunking(const QString& text, qsizetype limit, qsizetype largest)
{
    QList<OutputTail> tails;
    // With size 3, eight characters go in as 3, 3 and 2, as mid() stops at the end of the text.
    for (qsizetype size = 1; size <= largest; ++size) {
        OutputTail tail(limit);
        for (qsizetype at = 0; at < text.size(); at += size)
            tail.append(QStringView(text).mid(at, size));
        tails << tail;
    }
    OutputTail whole(limit);
    whole.append(text);
    tails << whole;
    return tails;
}
} // namespace

class OutputTailTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsTheEndOfTheStream_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<QString>("kept");

        QTest::newRow("fits: all of it")
            << QStringLiteral("one\ntwo\n") << qsizetype(20) << QStringLiteral("one\ntwo\n");
        QTest::newRow("exactly the limit")
            << QStringLiteral("abcdefgh") << qsizetype(8) << QStringLiteral("abcdefgh");
        // The last 24 of these 39 characters begin inside "line two", so the cut moves on by 3 to
        // the next line start and keeps 21.
        QTest::newRow("cut at the next line start")
            << QStringLiteral("line one\nline two\nline three\nline four\n") << qsizetype(24)
            << QStringLiteral("line three\nline four\n");
        QTest::newRow("cut on a line start already")
            << QStringLiteral("aaaa\nbbbb\ncccc\n") << qsizetype(10) << QStringLiteral("bbbb\ncccc\n");
        QTest::newRow("one long line: cut mid-line")
            << QStringLiteral("0123456789abcdefghij") << qsizetype(8) << QStringLiteral("cdefghij");
        // Moving on to the line start would leave only "xy" out of 12 characters, so the cut stays
        // where it is.
        QTest::newRow("a line break too far in: cut mid-line")
            << QStringLiteral("0123456789abcdef\nxy") << qsizetype(12) << QStringLiteral("789abcdef\nxy");
        // U+1F600 is two UTF-16 units; the cut would fall between them.
        QTest::newRow("never half a character")
            << (QStringLiteral("abc") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("defg"))
            << qsizetype(5) << QStringLiteral("defg");
    }

    void keepsTheEndOfTheStream()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, limit);
        QFETCH(QString, kept);

        for (const OutputTail& tail : fedInEveryChunking(text, limit, text.size())) {
            QCOMPARE(tail.text(), kept);
            // Nothing may go uncounted: for the 39-character text this is 18 left out and 21 kept.
            QCOMPARE(tail.leftOut() + tail.text().size(), text.size());
            QVERIFY(tail.text().size() <= limit);
        }
    }

    void aLongStreamStaysWithinTheBound()
    {
        QString text;
        for (int line = 0; line < 20000; ++line)
            text += QStringLiteral("avrdude: line %1 of a chatty run\n").arg(line);
        const qsizetype limit = 4096;
        for (const OutputTail& tail : fedInEveryChunking(text, limit, 97)) {
            QVERIFY(text.endsWith(tail.text()));
            QVERIFY(tail.text().size() <= limit);
            // Looking for a line start may cost a quarter of the limit at most, so at least 3072
            // of 4096 characters remain.
            QVERIFY(tail.text().size() >= limit - limit / 4);
            // The lines are far shorter than that quarter, so a line start is always within reach.
            QVERIFY(tail.text().startsWith(QStringLiteral("avrdude: line ")));
            QCOMPARE(tail.leftOut() + tail.text().size(), text.size());
        }
    }
};

QTEST_GUILESS_MAIN(OutputTailTest)
#include "tst_OutputTail.moc"
