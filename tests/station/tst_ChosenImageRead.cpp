#include "FileBytes.h"
#include "StandInImage.h"
#include "StationFixture.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int waitMs = 20000;

QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

// The chosen image is read once when it is chosen: the station's guard reads it, and that reading's
// check is what the operator is shown; accepting a change shows the change as it was read.
class ChosenImageReadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choosingAnImageTellsItsCheckOnce_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
        QTest::addColumn<QString>("refusal");
        QTest::newRow("an image that may be uploaded") << QByteArray(smallestImage) << QString();
        QTest::newRow("a refused image")
            << QByteArray(":0100000000FF\n:0100000001\n")
            << QStringLiteral("line 2: the record's length does not match its byte count");
        QTest::newRow("a file gone before it was read") << QByteArray() << QStringLiteral("*");
    }

    void choosingAnImageTellsItsCheckOnce()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        const QTemporaryDir folder;
        const QString image = folder.filePath(QStringLiteral("blink.hex"));
        if (!bytes.isEmpty())
            replaceFile(image, bytes);
        StationFixture fixture;
        QSignalSpy read(&fixture.station, &Station::imageRead);

        fixture.station.setImage(image);
        QVERIFY(read.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(read.count(), 1, waitMs);
        QTest::qWait(300);
        QCOMPARE(read.count(), 1);
        const HexImageReport report = read.first().first().value<HexImageReport>();
        if (refusal == QStringLiteral("*"))
            QVERIFY(!report.isAccepted());
        else
            QCOMPARE(report.refusal, refusal);
        if (report.isAccepted()) {
            QCOMPARE(report.sha256, sha256Of(bytes));
            QCOMPARE(report.sizeBytes, qint64(bytes.size()));
        }

        // No image chosen: nothing to read.
        fixture.station.setImage(std::nullopt);
        QTest::qWait(300);
        QCOMPARE(read.count(), 1);
    }

    void acceptingAChangeShowsTheChangeAsItWasRead()
    {
        const QTemporaryDir folder;
        const QString image = folder.filePath(QStringLiteral("blink.hex"));
        replaceFile(image, smallestImage);
        StationFixture fixture;
        QSignalSpy read(&fixture.station, &Station::imageRead);
        fixture.station.setImage(image);
        QTRY_COMPARE_WITH_TIMEOUT(read.count(), 1, waitMs);

        const QByteArray rebuilt(":0200000000FFFF\n:00000001FF\n");
        replaceFile(image, rebuilt);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.station.imageChanged(), waitMs);
        // Told as the operator accepts it, from the reading that found the change.
        fixture.station.useChangedImage();
        QCOMPARE(read.count(), 2);
        QCOMPARE(read.last().first().value<HexImageReport>().sha256, sha256Of(rebuilt));
    }
};

QTEST_GUILESS_MAIN(ChosenImageReadTest)
#include "tst_ChosenImageRead.moc"
