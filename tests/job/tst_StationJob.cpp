#include "FileBytes.h"
#include "StandInImage.h"
#include "StandInJob.h"
#include "StationLaunch.h"
#include "Transcript.h"
#include "job/JobFile.h"
#include "station/UploadRecordCsv.h"

#include <QTest>

namespace {

// An upper limit only: the waiting macros go on as soon as their condition holds, so a generous
// value costs time just when a test fails.
constexpr int waitMs = 20000;
const QString acm0 = QStringLiteral("/dev/ttyACM0");
const QString acm1 = QStringLiteral("/dev/ttyACM1");
// Another sound image: the same one byte, another value.
constexpr const char* otherImage = ":0100000001FE\n:00000001FF\n";

} // namespace

// The station running by a production job, against stand-in boards: its record lines name the job, and
// only the job's image is ever flashed.
class StationJobTest : public QObject
{
    Q_OBJECT

    // The job at `folder`/line.vfjob flashing `image`, as the station reads it.
    static ProductionJob jobFor(const QString& folder, const QString& image)
    {
        // Lies beside the image in the desk's scratch folder, where the first test looks for it
        // again to compare its digest.
        const QString file = folder + QStringLiteral("/line.vfjob");
        writeJobFile(file, jobFields(QStringLiteral("Controller v2 line"), image, {{"retries", 0}}));
        const std::variant<ProductionJob, QString> read = JobFile::read(file);
        // QVERIFY returns without a value and so cannot be used in a function that returns a job;
        // a refused job file ends the program with its reason instead.
        if (const QString* refusal = std::get_if<QString>(&read))
            qFatal("%s", qPrintable(*refusal));
        return std::get<ProductionJob>(read);
    }

    // The station running by that job, with its image (the stand-in's smallest) chosen.
    static ProductionJob runJob(StationFixture& fixture, const StandInDesk& desk)
    {
        const QString image = desk.home().scratchPath() + QStringLiteral("/controller.hex");
        replaceFile(image, smallestImage);
        ProductionJob job = jobFor(desk.home().scratchPath(), image);
        // Built on the options the fixture already has, so what the job does not set stays. The
        // job is in force before the image is chosen, and the image is therefore judged by the
        // job's digest from the start.
        fixture.station.setOptions(job.stationOptions(fixture.station.options()));
        fixture.station.setImage(job.imagePath);
        return job;
    }

private Q_SLOTS:
    // Makes texts formatted by locale the same on each machine that runs the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void recordLinesOfAJobsUploadsNameTheJob()
    {
        const StandInDesk desk;
        // The script prints avrdude's closing line to stderr, where avrdude itself writes, and
        // ends without an error, which the station takes as "done".
        desk.setUpload(QStringLiteral("echo 'avrdude done.  Thank you.' >&2"));
        StationFixture fixture;
        launchStationWith(fixture, desk, {acm0, acm1}, waitMs);
        const ProductionJob job = runJob(fixture, desk);
        const QString& image = job.imagePath;
        fixture.tick({acm0, acm1});
        fixture.station.uploadToTickedBoards();
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        // One line for each of the two boards, waited for separately from the end of the uploads.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.recordLines().size(), 2, waitMs);

        for (const QJsonObject& line : fixture.recordLines()) {
            QCOMPARE(line.value("outcome").toString(), QStringLiteral("done"));
            QCOMPARE(line.value("job").toString(), QStringLiteral("Controller v2 line"));
            // This is the digest of the job file, not of the image, so a record line shows which
            // edition of the job was in force.
            QCOMPARE(line.value("jobSha256").toString(),
                     sha256OfFile(desk.home().scratchPath() + QStringLiteral("/line.vfjob")));
        }
        // The export has both, in columns of their own.
        const QList<QByteArray> csv =
            UploadRecordCsv::fromJsonLines(
                fileBytes(fixture.recordFolder() + QStringLiteral("/uploads.jsonl")))
                .csv.split('\n');
        QVERIFY2(csv.first().contains(",imagePath,job,jobSha256,"), csv.first().constData());
        // Row 0 holds the headings, so row 1 is the first upload. The commas at both ends make
        // sure that the three values fill whole, neighbouring columns.
        QVERIFY2(csv.at(1).contains(("," + image + ",Controller v2 line," + job.fileSha256 + ",").toUtf8()),
                 csv.at(1).constData());
    }

    void stationModeDoesNotFlashAnImageThatIsNotTheJobs()
    {
        const StandInDesk desk;
        StationFixture fixture;
        launchStationWith(fixture, desk, {}, waitMs);
        const ProductionJob job = runJob(fixture, desk);
        // The image is checked in the background, so station mode is asked for only once the image
        // has been accepted.
        QTRY_VERIFY_WITH_TIMEOUT(fixture.station.imageGuard().accepted().has_value(), waitMs);
        fixture.station.setStationMode(true);
        QVERIFY(fixture.station.stationMode());

        // Another image chosen under the job: station mode goes off, saying why, and nothing is flashed.
        const QString other = desk.home().scratchPath() + QStringLiteral("/other.hex");
        // The image is sound in itself (its data record adds up: 0x01 + 0x01 + 0xFE = 0x100), so
        // only the job's digest can be the reason for the refusal.
        replaceFile(other, otherImage);
        fixture.station.setImage(other);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.stationMode(), waitMs);
        const QString refusal =
            QStringLiteral("it is not the image of the job \"Controller v2 line\": its SHA-256 is "
                           "%1, but the job expects %2")
                .arg(sha256OfFile(other), job.imageSha256);
        QCOMPARE(fixture.station.imageRefusal(), refusal);
        QCOMPARE(fixture.errors.last(),
                 "Station mode was switched off: this image cannot be uploaded: " + refusal);
        // Plugged in after station mode went off; half a second is then left for an upload that
        // must not start, since there is no event to wait for.
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        QTest::qWait(500);
        QVERIFY(fixture.recordLines().isEmpty());
    }

    // Follows one image through three stages in station mode and by hand: changed and held,
    // restored and flashed, then changed again and refused. Each stage starts from the state the
    // one before left behind, so their order matters.
    void aChangeThatIsNotTheJobsImageIsHeldForGood()
    {
        const StandInDesk desk;
        desk.setUpload(QStringLiteral("echo 'avrdude done.  Thank you.' >&2"));
        StationFixture fixture;
        launchStationWith(fixture, desk, {acm0}, waitMs);
        const ProductionJob job = runJob(fixture, desk);
        const QString& image = job.imagePath;
        QTRY_VERIFY_WITH_TIMEOUT(fixture.station.imageGuard().accepted().has_value(), waitMs);
        fixture.station.setStationMode(true);
        QVERIFY(fixture.station.stationMode());

        // A build writes another sound image over the job's.
        replaceFile(image, otherImage);
        // Nothing is called here: the station notices by itself that the file's bytes have
        // changed.
        QTRY_VERIFY_WITH_TIMEOUT(fixture.station.imageChanged(), waitMs);
        const QString refusal =
            QStringLiteral("it no longer matches the job \"Controller v2 line\": its SHA-256 is "
                           "%1, but the job expects %2")
                .arg(sha256OfFile(image), job.imageSha256);
        QCOMPARE(fixture.station.changedImageRefusal(), refusal);
        QVERIFY2(
            fixture.transcript().contains(
                "The job \"Controller v2 line\" holds this change for good: only the image with SHA-256 " +
                job.imageSha256 + " is flashed under it.\n"),
            qPrintable(fixture.transcript()));

        // "Use the changed image" does not take it; a board plugged in waits.
        desk.send(StandInDesk::megaAdded(acm1, "SN1"));
        // Only the board that has just arrived is held; acm0 has been there since the launch and
        // is not counted.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.station.boardsHeldForImage().size(), 1, waitMs);
        fixture.station.useChangedImage();
        QVERIFY(fixture.station.imageChanged());
        // Gives an upload that was wrongly released time to show itself before the counts are
        // checked.
        QTest::qWait(500);
        QCOMPARE(fixture.station.boardsHeldForImage().size(), 1);
        QVERIFY(fixture.recordLines().isEmpty());
        QVERIFY(!fixture.transcript().contains("Using the changed image"));

        // The job's image back on disk is flashed again, to the board that waited.
        replaceFile(image, smallestImage);
        // Writing back the old bytes is enough to release the board: they match the job's digest
        // again, and no call to the station is needed.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.recordLines().size(), 1, waitMs);
        QVERIFY(!fixture.station.imageChanged());
        QVERIFY(fixture.transcript().contains(
            "controller.hex was written again with the image of the job \"Controller v2 line\"; "
            "it goes on being flashed.\n"));
        QCOMPARE(fixture.recordLines().last().value("port").toString(), acm1);
        QCOMPARE(fixture.recordLines().last().value("outcome").toString(), QStringLiteral("done"));
        // The record line can appear before the station is idle, and the next stage must not begin
        // during an upload.
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);

        // Nor does an upload the operator starts by hand take a change: it refuses the bytes, naming both
        // digests, and leaves the board untouched.
        fixture.station.setStationMode(false);
        replaceFile(image, otherImage);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.station.imageChanged(), waitMs);
        // Replaces the upload script by one that leaves a file in the desk's home. If it ran at
        // all, the last check would find that file.
        desk.write(QStringLiteral("upload.sh"), QStringLiteral("echo flashed >> \"$HOME/flashed\""));
        fixture.tick({acm0});
        fixture.station.uploadToTickedBoards();
        // There is no single upload until one has begun, so the pointer is tested before
        // hasEnded() is asked.
        QTRY_VERIFY_WITH_TIMEOUT(fixture.station.singleUpload() && fixture.station.singleUpload()->hasEnded(),
                                 waitMs);
        QCOMPARE(fixture.station.singleUpload()->outcome(), UploadOutcome::Failed);
        QCOMPARE(fixture.station.singleUpload()->uploadResult().error,
                 QStringLiteral("The image cannot be uploaded: its SHA-256 is %1, but the job expects %2")
                     .arg(sha256OfFile(image), job.imageSha256));
        QVERIFY(!QFileInfo::exists(desk.home().path() + QStringLiteral("/flashed")));
    }
};

QTEST_GUILESS_MAIN(StationJobTest)
#include "tst_StationJob.moc"
