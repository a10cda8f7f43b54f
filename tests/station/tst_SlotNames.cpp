/*
 * Checks how names are given to slots and how they appear in labels and menus. The table-driven
 * test replays naming steps on one SlotNames, compares what each step reported and what was kept,
 * and then builds a second SlotNames from a map to show that both ways lead to the same state. The
 * other test looks up boards in a named slot, an unnamed slot and no known slot.
 */
#include "station/SlotNames.h"

#include <QTest>

class SlotNamesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each step names a slot: "SLOT=NAME" ("=NAME" for a slot not known), then whether a name changed.
    void namingASlot_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<bool>>("changed");
        QTest::addColumn<QStringList>("names"); // SLOT=NAME, by slot

        QTest::newRow("named, trimmed")
            << QStringList{"1-1.3=  Left 1 "} << QList<bool>{true} << QStringList{"1-1.3=Left 1"};
        QTest::newRow("the same name again changes nothing")
            << QStringList{"1-1.3=Left 1", "1-1.3= Left 1"} << QList<bool>{true, false}
            << QStringList{"1-1.3=Left 1"};
        QTest::newRow("renamed") << QStringList{"1-1.3=Left 1", "1-1.3=Right 2"} << QList<bool>{true, true}
                                 << QStringList{"1-1.3=Right 2"};
        // A name of blanks is trimmed to nothing and removes the entry, which is a change; the
        // empty name after it finds nothing left to remove and reports false. The other slot is
        // untouched.
        QTest::newRow("an empty name forgets it, once")
            << QStringList{"1-1.3=Left 1", "1-1.4=Right", "1-1.3=  ", "1-1.3="}
            << QList<bool>{true, true, true, false} << QStringList{"1-1.4=Right"};
        QTest::newRow("a slot not known takes no name")
            << QStringList{"=Left 1"} << QList<bool>{false} << QStringList{};
    }

    void namingASlot()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<bool>, changed);
        QFETCH(QStringList, names);
        SlotNames slots;
        QList<bool> said;
        // Only the first "=" separates: section 0 is the slot and all that follows is the name,
        // blanks included. "=Left 1" thus gives an empty slot.
        for (const QString& step : steps)
            said << slots.nameSlot(step.section(u'=', 0, 0), step.section(u'=', 1));
        QCOMPARE(said, changed);
        QStringList kept;
        for (auto name = slots.names().cbegin(); name != slots.names().cend(); ++name)
            kept << name.key() + u'=' + name.value();
        QCOMPARE(kept, names);
        // Names given all at once, the last for each slot, are taken the same way.
        QMap<QString, QString> given;
        // insert() overwrites, so the map holds the last name of each slot. In the forgetting row
        // that leaves "1-1.3" with an empty name, which the constructor must drop to equal the
        // slots named step by step.
        for (const QString& step : steps)
            given.insert(step.section(u'=', 0, 0), step.section(u'=', 1));
        QVERIFY(SlotNames(given) == slots);
    }

    void howABoardsSlotIsShownAndOffered()
    {
        SlotNames slots;
        slots.nameSlot(QStringLiteral("1-1.3"), QStringLiteral("Left 1"));
        // The fields are port, serial number and slot. This board has no serial number, so its
        // label can come only from its slot.
        const BoardIdentity named{QStringLiteral("/dev/ttyACM0"), QString(), QStringLiteral("1-1.3")};
        const BoardIdentity unnamed{QStringLiteral("/dev/ttyACM1"), QStringLiteral("B"),
                                    QStringLiteral("1-1.4")};
        const BoardIdentity nowhere{QStringLiteral("/dev/ttyACM2"), QStringLiteral("C"), QString()};

        QCOMPARE(slots.slotLabel(named), QStringLiteral("Left 1"));
        QCOMPARE(slots.slotLabel(unnamed), QStringLiteral("1-1.4"));
        QCOMPARE(slots.slotLabel(nowhere), QString());
        QCOMPARE(slots.slotNaming(named).boardMenuText(), QStringLiteral("Rename Slot Left 1..."));
        QCOMPARE(slots.slotNaming(unnamed).boardMenuText(), QStringLiteral("Name Slot 1-1.4..."));
        QVERIFY(!slots.slotNaming(nowhere).canName());

        QStringList offered;
        // The board without a slot is left out, and the others keep the order in which they are
        // given here. A named slot shows its name before its path.
        for (const SlotNaming& naming : slots.nameableSlots({unnamed, nowhere, named}))
            offered << naming.stationMenuText();
        QCOMPARE(offered, (QStringList{"1-1.4 (/dev/ttyACM1)...", "Left 1 — 1-1.3 (/dev/ttyACM0)..."}));
    }
};

QTEST_GUILESS_MAIN(SlotNamesTest)
#include "tst_SlotNames.moc"
