/*
 * Sorts shuffled lists of port names with PortOrder::before as the comparator and compares them
 * with the expected order. The sorted list is then reused to check the comparator pair by pair,
 * since std::sort needs a strict order and may otherwise give any result. Each data row brings its
 * own input and expected list.
 */
#include "boards/PortOrder.h"

#include <QTest>
#include <algorithm>

// Boards and rows are listed by port as a person counts: ttyACM2 before ttyACM10.
class PortOrderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sorts_data()
    {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("numbers as numbers")
            << QStringList{"/dev/ttyACM10", "/dev/ttyACM2", "/dev/ttyACM1", "/dev/ttyACM11", "/dev/ttyACM0"}
            << QStringList{"/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyACM2", "/dev/ttyACM10", "/dev/ttyACM11"};
        QTest::newRow("kinds of port by name, then number")
            << QStringList{"/dev/ttyUSB1", "/dev/ttyACM3", "/dev/ttyUSB0", "/dev/ttyACM20"}
            << QStringList{"/dev/ttyACM3", "/dev/ttyACM20", "/dev/ttyUSB0", "/dev/ttyUSB1"};
        QTest::newRow("several numbers in one name")
            << QStringList{"/dev/cu.usbmodem14201", "/dev/cu.usbmodem1101", "/dev/cu.usbmodem9"}
            << QStringList{"/dev/cu.usbmodem9", "/dev/cu.usbmodem1101", "/dev/cu.usbmodem14201"};
        // COM3 and COM03 hold the same number, so the tie has to be broken by the zeros; otherwise
        // neither would come before the other and the pairwise check below would fail.
        QTest::newRow("a prefix first; leading zeros after the same number without")
            << QStringList{"COM3", "COM03", "COM", "COM12"} << QStringList{"COM", "COM3", "COM03", "COM12"};
        // 20 nines already exceed a 64-bit integer, so the 21-digit number can come last only if
        // digits are compared without conversion to one.
        QTest::newRow("numbers longer than any integer")
            << QStringList{"/dev/x123456789012345678901", "/dev/x99999999999999999999"}
            << QStringList{"/dev/x99999999999999999999", "/dev/x123456789012345678901"};
    }

    void sorts()
    {
        QFETCH(QStringList, ports);
        QFETCH(QStringList, sorted);
        std::sort(ports.begin(), ports.end(), [](const QString& a, const QString& b) { return PortOrder::before(a, b); });
        QCOMPARE(ports, sorted);
        // A strict order: nothing comes before itself, and of two different names exactly one comes first.
        for (const QString& a : sorted) {
            QVERIFY(!PortOrder::before(a, a));
            for (const QString& b : sorted) {
                if (a != b)
                    QVERIFY(PortOrder::before(a, b) != PortOrder::before(b, a));
            }
        }
    }
};

QTEST_GUILESS_MAIN(PortOrderTest)
#include "tst_PortOrder.moc"
