/*
 * Checks, from tables of names, which file names count as .hex and in what order paths are sorted.
 * Each data function fills the rows for the test of the same name, which runs once per row and
 * calls HexFileNames directly, with no files or event loop involved.
 */
#include "firmware/HexFileNames.h"

#include <QTest>

class HexFileNamesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isHexName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isHex");
        QTest::newRow("lower case") << "b.hex" << true;
        QTest::newRow("upper case") << "A.HEX" << true;
        QTest::newRow("mixed case") << "c.Hex" << true;
        QTest::newRow("hidden") << "._fw.hex" << true;
        // Nothing is required before the dot.
        QTest::newRow("only an extension") << ".hex" << true;
        QTest::newRow("several dots") << "fw.v1.2.hex" << true;
        QTest::newRow("other extension") << "notes.txt" << false;
        QTest::newRow("hex not last") << "fw.hex.bak" << false;
        QTest::newRow("longer extension") << "fw.hexx" << false;
        QTest::newRow("trailing dot") << "fw.hex." << false;
        QTest::newRow("trailing blank") << "fw.hex " << false;
        QTest::newRow("no dot") << "hex" << false;
        // U+FF48, U+FF45 and U+FF58 look like h, e and x but are different characters, so they
        // must not match.
        QTest::newRow("full-width letters") << "fw.\uFF48\uFF45\uFF58" << false;
    }

    void isHexName()
    {
        QFETCH(QString, name);
        QFETCH(bool, isHex);
        QCOMPARE(HexFileNames::isHexName(name), isHex);
    }

    void sortedByFileName_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("sorted");
        // Two code points, e and a combining accent, that compose to the single U+00E9 below.
        const QString nfdE = QStringLiteral("e\u0301.hex");
        const QString nfcE = QStringLiteral("\u00E9.hex");
        const QString emoji = QStringLiteral("\U0001F600.hex");
        const QString privateUse = QStringLiteral("\uE000.hex");
        const QString fullWidthA = QStringLiteral("\uFF21.hex");

        QTest::newRow("mixed case") << QStringList{"b.hex", "A.HEX", "c.Hex"}
                                    << QStringList{"A.HEX", "b.hex", "c.Hex"};
        QTest::newRow("case ignored")
            << QStringList{"Zeta.hex", "alpha.hex"} << QStringList{"alpha.hex", "Zeta.hex"};
        // Plain text order would give fw-1, fw-10, fw-100, fw-1000, fw-2; here each run of digits
        // compares as a number.
        QTest::newRow("numbers as a person counts")
            << QStringList{"fw-10.hex", "fw-2.hex", "fw-1000.hex", "fw-100.hex", "fw-1.hex"}
            << QStringList{"fw-1.hex", "fw-2.hex", "fw-10.hex", "fw-100.hex", "fw-1000.hex"};
        QTest::newRow("prefix first") << QStringList{"fw1.hex", "fw.hex"} << QStringList{"fw.hex", "fw1.hex"};
        // Compared as written, the name would start with a plain e and come before f.hex;
        // composed, it starts with U+00E9 and follows z.
        QTest::newRow("decomposed name sorts as composed")
            << QStringList{nfdE, "z.hex", "f.hex"} << QStringList{"f.hex", "z.hex", nfdE};
        // By UTF-16 units the emoji would come second, as 0xD83D is below 0xE000 and 0xFF21. By
        // code point, 0x1F600 is the largest.
        QTest::newRow("beyond U+FFFF after U+E000..U+FFFF")
            << QStringList{emoji, fullWidthA, privateUse, "a.hex"}
            << QStringList{"a.hex", privateUse, fullWidthA, emoji};
        // This row and the next hold the same pair in both orders, so only a stable sort passes
        // both.
        QTest::newRow("equal after composition keep their order, decomposed first")
            << QStringList{nfdE, nfcE} << QStringList{nfdE, nfcE};
        QTest::newRow("equal after composition keep their order, composed first")
            << QStringList{nfcE, nfdE} << QStringList{nfcE, nfdE};
        QTest::newRow("empty") << QStringList{} << QStringList{};
    }

    void sortedByFileName()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, sorted);
        // The order is by file name; the paths themselves come back untouched.
        const auto inFolder = [](QStringList list) {
            // The same folder goes before input and expected names, so it cannot affect the order.
            for (QString& name : list)
                name.prepend(QStringLiteral("/firmware/"));
            return list;
        };
        // QString equality does not normalize, so a swapped pair or a path returned in composed
        // form would fail here.
        QCOMPARE(HexFileNames::sortedByFileName(inFolder(names)), inFolder(sorted));
    }
};

QTEST_GUILESS_MAIN(HexFileNamesTest)
#include "tst_HexFileNames.moc"
