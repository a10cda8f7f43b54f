/*
 * Checks two things that work together: UsbSlots reads from a sysfs tree which USB socket a serial
 * port's board sits in, and BoardIdentity::matches() uses serial number, slot and port to decide
 * whether two sightings are the same board. The slot tests build a small tree in a temporary
 * folder and hand its path to UsbSlots, so the computer's real devices play no part. The identity
 * rows are plain values and touch no files.
 */
#include "FakeSysfs.h"
#include "boards/BoardIdentity.h"
#include "boards/UsbSlots.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets QTest carry a BoardIdentity in a table column and QFETCH take it out again.
Q_DECLARE_METATYPE(BoardIdentity)

// Which socket of the fixture a serial port's board sits in, read from a sysfs tree laid out as the
// kernel lays it out, and how boards are told apart by serial number, slot and port.
class UsbSlotsTest : public QObject
{
    Q_OBJECT

    static void addTty(const QString& root, const QString& tty, const QString& devicePath)
    {
        // QVERIFY returns from the function it stands in, which must therefore be void. A failure
        // here is recorded, but the calling test runs on.
        QVERIFY(addTtyToSysfs(root, tty, devicePath));
    }

private Q_SLOTS:
    void slotOfAPort_data()
    {
        QTest::addColumn<QString>("tty");
        QTest::addColumn<QString>("devicePath");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("slot");
        const QString hostController = QStringLiteral("pci0000:00/0000:00:14.0/");
        // The path ends in the interface "1-1.3:1.0"; the slot is the name of its parent, the USB
        // device "1-1.3".
        QTest::newRow("ACM: the interface's USB device")
            << "ttyACM0" << hostController + "usb1/1-1/1-1.3/1-1.3:1.0"
            << "/dev/ttyACM0"
            << "1-1.3";
        // The node lies one level deeper here, so looking at the direct parent alone would find
        // the interface and not the device.
        QTest::newRow("USB serial converter: its node sits below the interface")
            << "ttyUSB0" << hostController + "usb1/1-1/1-1.4/1-1.4:1.0/ttyUSB0"
            << "/dev/ttyUSB0"
            << "1-1.4";
        // The kernel's name reads as bus 3, port 2, then port 1 and port 4 of the hubs on the way,
        // and the slot keeps the whole chain.
        QTest::newRow("a hub two levels deep")
            << "ttyACM1" << hostController + "usb3/3-2/3-2.1/3-2.1.4/3-2.1.4:1.0"
            << "/dev/ttyACM1"
            << "3-2.1.4";
        QTest::newRow("straight into the computer's own port")
            << "ttyACM2" << hostController + "usb2/2-1/2-1:1.0"
            << "/dev/ttyACM2"
            << "2-1";
        QTest::newRow("a port without a USB parent")
            << "ttyS0" << QStringLiteral("platform/serial8250/tty/ttyS0") << "/dev/ttyS0"
            << "";
        // The tree holds ttyACM0 while the question is about ttyACM7, so the answer is empty, not
        // the slot of some other port.
        QTest::newRow("a port sysfs does not know (gone, or not Linux)")
            << "ttyACM0" << hostController + "usb1/1-1/1-1.3/1-1.3:1.0"
            << "/dev/ttyACM7"
            << "";
    }

    void slotOfAPort()
    {
        QFETCH(QString, tty);
        QFETCH(QString, devicePath);
        QFETCH(QString, port);
        QFETCH(QString, slot);
        QTemporaryDir sys;
        addTty(sys.path(), tty, devicePath);
        QCOMPARE(UsbSlots(sys.path()).slotOf(port), slot);
    }

    void aSysRootThatIsAbsentKnowsNoSlot()
    {
        QCOMPARE(UsbSlots(QStringLiteral("/nonexistent/sys")).slotOf(QStringLiteral("/dev/ttyACM0")),
                 QString());
        QCOMPARE(UsbSlots(QString()).slotOf(QStringLiteral("/dev/ttyACM0")), QString());
    }

    void whichBoardIsWhich_data()
    {
        QTest::addColumn<BoardIdentity>("one");
        QTest::addColumn<BoardIdentity>("other");
        QTest::addColumn<bool>("same");
        // Port and slot agree, yet two different serial numbers are enough to make these two
        // boards.
        QTest::newRow("serial numbers decide") << BoardIdentity{"/dev/ttyACM0", "A1", "1-1.3"}
                                               << BoardIdentity{"/dev/ttyACM0", "B2", "1-1.3"} << false;
        // One side has no slot to compare, so the equal port has to confirm the serial number.
        QTest::newRow("the same serial number on the same port")
            << BoardIdentity{"/dev/ttyACM0", "A1", "1-1.3"} << BoardIdentity{"/dev/ttyACM0", "A1", ""}
            << true;
        QTest::newRow("the same serial number back in its slot on a renamed port")
            << BoardIdentity{"/dev/ttyACM0", "A1", "1-1.3"} << BoardIdentity{"/dev/ttyACM1", "A1", "1-1.3"}
            << true;
        // Both slots are known and differ, which outweighs the equal serial number.
        QTest::newRow("the same serial number in another slot: clones that share one")
            << BoardIdentity{"/dev/ttyACM0", "A1", "1-1.3"} << BoardIdentity{"/dev/ttyACM1", "A1", "1-1.4"}
            << false;
        // An equal serial number alone is not enough: with no slot, the port has to agree as well.
        QTest::newRow("the same serial number on another port, no slot known")
            << BoardIdentity{"/dev/ttyACM0", "A1", ""} << BoardIdentity{"/dev/ttyACM1", "A1", ""} << false;
        QTest::newRow("no serial number: the slot, whatever the port")
            << BoardIdentity{"/dev/ttyACM0", "", "1-1.3"} << BoardIdentity{"/dev/ttyACM1", "", "1-1.3"}
            << true;
        // When both slots are known they decide, even against an equal port.
        QTest::newRow("no serial number: another slot on the same port")
            << BoardIdentity{"/dev/ttyACM0", "", "1-1.3"} << BoardIdentity{"/dev/ttyACM0", "", "1-1.4"}
            << false;
        // A slot known on one side only cannot be compared, so the decision falls to the port.
        QTest::newRow("a removal knows only the port")
            << BoardIdentity{"/dev/ttyACM0", "", "1-1.3"} << BoardIdentity{"/dev/ttyACM0", "", ""} << true;
        QTest::newRow("neither knows more than the port")
            << BoardIdentity{"/dev/ttyACM0", "", ""} << BoardIdentity{"/dev/ttyACM1", "", ""} << false;
    }

    void whichBoardIsWhich()
    {
        QFETCH(BoardIdentity, one);
        QFETCH(BoardIdentity, other);
        QFETCH(bool, same);
        QCOMPARE(one.matches(other), same);
        // Each row gives one order of the pair; matching has to be symmetric, so the reverse is
        // checked too.
        QCOMPARE(other.matches(one), same);
    }
};

QTEST_GUILESS_MAIN(UsbSlotsTest)
#include "tst_UsbSlots.moc"
