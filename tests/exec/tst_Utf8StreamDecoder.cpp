/*
 * Checks that the decoded text depends on the bytes alone and not on where the reads end.
 * decodedInReads() feeds the pieces to a fresh decoder and closes with finish(), which delivers
 * what an incomplete last sequence leaves behind. The test decodes each row uncut, with one cut at
 * every position, and byte by byte.
 */
#include "exec/Utf8StreamDecoder.h"

#include <QTest>

namespace {

// Decodes `bytes` as reads ending at `cuts`, then ends the stream.
QString decodedInReads(const QByteArray& bytes, const QList<qsizetype>& cuts)
{
    Utf8StreamDecoder decoder;
    QString text;
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        // Cuts must ascend and stay within the bytes, or the slice gets a negative length or runs
        // past the end.
        text += decoder.decode(QByteArrayView(bytes).sliced(from, cut - from));
        from = cut;
    }
    text += decoder.decode(QByteArrayView(bytes).sliced(from));
    return text + decoder.finish();
}

} // namespace

class Utf8StreamDecoderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameTextWhereverTheReadsEnd_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");

        QTest::newRow("nothing") << QByteArray() << QString();
        QTest::newRow("characters of two, three and four bytes")
            << QByteArray("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x8c\n") << QString::fromUtf8("café € 🔌\n");
        // Split into two literals because a hex escape takes every hex digit that follows, so
        // \xffcd would be read as one character.
        QTest::newRow("an invalid byte") << QByteArray("ab\xff"
                                                       "cd")
                                         << QStringLiteral("ab\uFFFDcd");
        // Each byte of a broken sequence becomes U+FFFD, and what follows it is kept.
        QTest::newRow("a character after a broken two-byte sequence")
            << QByteArray("\xc3(ok") << QStringLiteral("\uFFFD(ok");
        QTest::newRow("a character after a broken three-byte sequence")
            << QByteArray("\xe2\x82(") << QStringLiteral("\uFFFD\uFFFD(");
        QTest::newRow("a character after a broken four-byte sequence")
            << QByteArray("\xf0\x9f\x94x") << QStringLiteral("\uFFFD\uFFFD\uFFFDx");
        QTest::newRow("a broken sequence, then a whole one")
            << QByteArray("\xe2\x82\xe2\x82\xac") << QStringLiteral("\uFFFD\uFFFD\u20AC");
        QTest::newRow("an encoded surrogate")
            << QByteArray("\xed\xa0\x80!") << QStringLiteral("\uFFFD\uFFFD\uFFFD!");
        // One U+FFFD for both held bytes, unlike the broken sequences above, which give one for
        // each byte.
        QTest::newRow("a sequence cut off by the end of the stream")
            << QByteArray("done\xe2\x82") << QStringLiteral("done\uFFFD");
        QTest::newRow("a byte order mark is dropped at the start only") << QByteArray("\xef\xbb\xbf"
                                                                                      "A\xef\xbb\xbf")
                                                                        << QStringLiteral("A\uFEFF");
    }

    void sameTextWhereverTheReadsEnd()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);

        QCOMPARE(decodedInReads(bytes, {}), text);
        QList<qsizetype> everyByte;
        // Four bytes are cut after 1, 2 and 3, then read singly using all three cuts. Inputs of up
        // to one byte skip the loop.
        for (qsizetype cut = 1; cut < bytes.size(); ++cut) {
            QCOMPARE(decodedInReads(bytes, {cut}), text);
            everyByte.append(cut);
        }
        QCOMPARE(decodedInReads(bytes, everyByte), text);
    }
};

QTEST_GUILESS_MAIN(Utf8StreamDecoderTest)
#include "tst_Utf8StreamDecoder.moc"
