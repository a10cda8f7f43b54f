#include "station/StationSettings.h"

#include <QTemporaryDir>
#include <QTest>

class StationSettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nothingRememberedYet()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const StationSettings settings(folder.filePath(QStringLiteral("settings.ini")));
        QVERIFY(settings.firmwareFolder().isEmpty());
        QVERIFY(settings.imageFileName().isEmpty());
        QVERIFY(settings.tickedBoards().isEmpty());
        QVERIFY(!settings.stationMode());
    }

    void comesBackAtTheNextLaunch()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("settings.ini"));
        const QList<BoardIdentity> boards{
            {QStringLiteral("/dev/ttyACM0"), QStringLiteral("85735313932351F0C1A1")},
            {QStringLiteral("/dev/ttyUSB0"), QString()},
            {QStringLiteral("/dev/serial/by-id/usb-Prüf,stand=1"), QStringLiteral("a/b")}};
        // A slot's USB path may hold what a key may not.
        const QMap<QString, QString> slotNames{
            {QStringLiteral("1-1.3"), QStringLiteral("Left 1")},
            {QStringLiteral("usb1/1-2:1.0 %"), QStringLiteral("Prüfstand")}};
        {
            StationSettings settings(file);
            QCOMPARE(settings.fileName(), file);
            settings.setFirmwareFolder(QStringLiteral("/home/op/Firmware images/Ü"));
            settings.setImageFileName(QStringLiteral("FW.HEX"));
            settings.setTickedBoards(boards);
            settings.setStationMode(true);
            settings.setUploadRetries(2);
            settings.setSlotNames({{QStringLiteral("1-1.9"), QStringLiteral("Gone")}});
            settings.setSlotNames(slotNames);
            QVERIFY(settings.sync());
        }
        const StationSettings reopened(file);
        QCOMPARE(reopened.firmwareFolder(), QStringLiteral("/home/op/Firmware images/Ü"));
        QCOMPARE(reopened.imageFileName(), QStringLiteral("FW.HEX"));
        QCOMPARE(reopened.tickedBoards(), boards);
        QVERIFY(reopened.stationMode());
        QCOMPARE(reopened.uploadRetries(), 2);
        QCOMPARE(reopened.slotNames(), slotNames);
        QCOMPARE(reopened.slotName(QStringLiteral("usb1/1-2:1.0 %")), QStringLiteral("Prüfstand"));
    }

    void fewerTickedBoardsLeaveNoneBehind()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("settings.ini"));
        {
            StationSettings settings(file);
            settings.setTickedBoards({{QStringLiteral("/dev/ttyACM0"), QStringLiteral("A")},
                                      {QStringLiteral("/dev/ttyACM1"), QStringLiteral("B")}});
            settings.setTickedBoards({{QStringLiteral("/dev/ttyACM2"), QString()}});
            QVERIFY(settings.sync());
        }
        QCOMPARE(StationSettings(file).tickedBoards(),
                 (QList<BoardIdentity>{{QStringLiteral("/dev/ttyACM2"), QString()}}));
        {
            StationSettings settings(file);
            settings.setTickedBoards({});
            QVERIFY(settings.sync());
        }
        QVERIFY(StationSettings(file).tickedBoards().isEmpty());
    }

    void unwritableLocationIsReported()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile blocker(folder.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        StationSettings settings(blocker.fileName() + QStringLiteral("/settings.ini"));
        settings.setStationMode(true);
        QVERIFY(!settings.sync());
    }
};

QTEST_GUILESS_MAIN(StationSettingsTest)
#include "tst_StationSettings.moc"
