/*
 * Runs a Station inside the test process against the simulated bench and takes it through one
 * image change: flash alpha, overwrite the file with bravo, plug the board in again, confirm,
 * flash again. The count of record lines marks the progress: 1 after the first upload, still 1
 * while the board is held, 2 after the confirmation. The first listing must settle before the
 * board is plugged in, so that it arrives as a new one.
 */
#include "BenchHome.h"
#include "FileBytes.h"
#include "SerialMonitor.h"
#include "StationFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

// A build overwrites the chosen image while station mode flashes simulated boards with the real
// avrdude: boards plugged in after that wait until the operator takes the new image.
class GuardedImageTest : public QObject
{
    Q_OBJECT

    static constexpr int waitMs = 30000;
    static constexpr int uploadMs = 120000;

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void rewritingTheImagePausesStationFlashingUntilConfirmed()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        const QString image = home.scratchPath() + QStringLiteral("/station.hex");
        const QByteArray alpha = fileBytes(BenchHome::firmwarePath(QStringLiteral("alpha")));
        const QByteArray bravo = fileBytes(BenchHome::firmwarePath(QStringLiteral("bravo")));
        QVERIFY(!alpha.isEmpty() && alpha != bravo);
        replaceFile(image, alpha);

        StationFixture fixture;
        // Attached before startWatching(), so that a first listing that settles at once is still
        // counted.
        QSignalSpy settled(&fixture.station.tracker(), &BoardTracker::firstListingSettled);
        fixture.station.startWatching();
        QTRY_COMPARE_WITH_TIMEOUT(settled.count(), 1, waitMs);
        fixture.station.setImage(image);
        fixture.station.setStationMode(true);

        QVERIFY(home.plugInBoard(1));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.recordLines().size(), 1, uploadMs);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        QCOMPARE(fixture.recordLines().first().value("outcome").toString(), QStringLiteral("done"));

        // The build writes the other image over the chosen file mid-shift.
        replaceFile(image, bravo);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.station.imageChanged(), waitMs);
        home.unplugBoard(1);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.station.boards().isEmpty(), waitMs);
        QVERIFY(home.plugInBoard(1));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.station.boardsHeldForImage().size(), 1, waitMs);
        // That no upload starts can only be shown by giving it time to start: after 1.5 s the
        // record must still hold its one line.
        QTest::qWait(1500);
        QVERIFY(!fixture.station.isUploading());
        QCOMPARE(fixture.recordLines().size(), 1);
        QVERIFY2(fixture.transcript().contains("waits until the changed image is confirmed"),
                 qPrintable(fixture.transcript()));

        fixture.station.useChangedImage();
        QTRY_COMPARE_WITH_TIMEOUT(fixture.recordLines().size(), 2, uploadMs);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        const QJsonObject second = fixture.recordLines().at(1);
        QCOMPARE(second.value("outcome").toString(), QStringLiteral("done"));
        // The outcome would be done for alpha as well; the hash ties this upload to bravo's bytes.
        QCOMPARE(second.value("sha256").toString(),
                 QString::fromLatin1(QCryptographicHash::hash(bravo, QCryptographicHash::Sha256).toHex()));
        const QByteArray said = SerialMonitor::readUntil(
            home.boardPort(1), BenchHome::firmwareGreeting(QStringLiteral("bravo")), 10000);
        QVERIFY2(said.contains(BenchHome::firmwareGreeting(QStringLiteral("bravo"))), said.constData());
    }
};

QTEST_GUILESS_MAIN(GuardedImageTest)
#include "tst_GuardedImage.moc"
