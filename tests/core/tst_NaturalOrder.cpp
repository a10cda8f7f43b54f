#include "core/NaturalOrder.h"

#include <QTest>
#include <algorithm>

// Names in the order a person counts them: fw-2 before fw-10, whatever their case and zeros.
class NaturalOrderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sorts_data()
    {
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("digits as numbers")
            << QStringList{"fw-1.hex", "fw-2.hex", "fw-10.hex", "fw-100.hex", "fw-1000.hex"};
        QTest::newRow("several numbers in one name")
            << QStringList{"fw-1.2.hex", "fw-1.10.hex", "fw-2.1.hex", "fw-10.0.hex"};
        QTest::newRow("numbers longer than any integer")
            << QStringList{"x99999999999999999999", "x123456789012345678901"};
        QTest::newRow("leading zeros say nothing of the number")
            << QStringList{"fw-001.hex", "fw-2.hex", "fw-010.hex", "fw-11.hex"};
        QTest::newRow("the same number: fewer zeros first") << QStringList{"fw-7", "fw-07", "fw-007"};
        QTest::newRow("zero and zeros") << QStringList{"0", "00", "000", "1"};
        QTest::newRow("zeros decide only where all else reads alike") << QStringList{"fw-01a", "fw-1b"};
        QTest::newRow("letter case ignored") << QStringList{"alpha.hex", "Beta.hex", "gamma.hex", "ZETA.hex"};
        QTest::newRow("the same letters: capitals first")
            << QStringList{"BLINK.hex", "Blink.hex", "blink.hex"};
        QTest::newRow("letters beyond ASCII without case")
            << QStringList{"\u00C9clair.hex", "\u00E9cran.hex", "\u00C9T\u00C9.hex"};
        QTest::newRow("a prefix first") << QStringList{"fw", "fw.hex", "fw1.hex", "fwa.hex"};
        QTest::newRow("mixed") << QStringList{"Board-A.hex", "Board2-v9.hex", "board2-V10.hex",
                                              "board10-v1.hex", "boardB.hex"};
        QTest::newRow("digits of any script as their value")
            << QStringList{"fw-\u0663.hex", "fw-12.hex", "fw-\u0661\u0663.hex", "fw-\uFF11\uFF14.hex"};
        QTest::newRow("ports") << QStringList{"/dev/ttyACM0", "/dev/ttyACM2", "/dev/ttyACM10",
                                              "/dev/ttyUSB0"};
        // Code points, not UTF-16 units: a surrogate pair comes after U+E000..U+FFFF.
        QTest::newRow("beyond U+FFFF last")
            << QStringList{"",       "a",          "ab",         "abc",        "\uD7FF",     "\uE000",
                           "\uFFFF", "\U00010000", "\U0001F600", "\U0001F601", "\U0001FFFF", "\U00020000"};
        // A byte of a name that is not UTF-8 is carried as a lone surrogate; it still has a place.
        QTest::newRow("a lone surrogate among code points")
            << QStringList{"fw\uD7FF", QStringLiteral("fw") + QChar(0xDC80), "fw\uE000"};
    }

    void sorts()
    {
        QFETCH(QStringList, sorted);
        const auto before = [](const QString& a, const QString& b) { return NaturalOrder::before(a, b); };
        // The same list whatever order the names come in.
        for (QStringList names : {QStringList(sorted.crbegin(), sorted.crend()), sorted}) {
            std::rotate(names.begin(), names.begin() + names.size() / 2, names.end());
            std::sort(names.begin(), names.end(), before);
            QCOMPARE(names, sorted);
        }
        // A strict order: nothing comes before itself, and of two different names exactly one comes first.
        for (const QString& a : sorted) {
            QVERIFY(!NaturalOrder::before(a, a));
            for (const QString& b : sorted) {
                if (a != b)
                    QVERIFY2(NaturalOrder::before(a, b) != NaturalOrder::before(b, a),
                             qPrintable(a + u' ' + b));
            }
        }
    }
};

QTEST_GUILESS_MAIN(NaturalOrderTest)
#include "tst_NaturalOrder.moc"
