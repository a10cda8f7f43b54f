/*
 * Builds an UploadResult from an outcome, an error text and the phase reached, and checks which
 * kind of retry UploadRetry::kindOf() assigns to it. Link and Verification mark failures that
 * another try may cure, None those that it would not. The rows show that none of the three inputs
 * decides alone: the same text can give different kinds in different phases.
 */
#include "boards/FirmwareUpload.h"
#include "boards/UploadRetry.h"

#include <QTest>

// Which failed uploads are worth another try: avrdude's and the tool's own words, as they come.
class UploadRetryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void whichFailuresAreTriedAgain_data()
    {
        // The enums travel through the table as int and are cast back in the test, so neither the
        // columns nor the comparison need support for the enum types.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("kind");
        const int failed = int(UploadOutcome::Failed);
        const int notStarted = int(UploadProgress::Phase::NotStarted);
        const int writing = int(UploadProgress::Phase::Writing);
        const int link = int(UploadRetry::Kind::Link);
        const int none = int(UploadRetry::Kind::None);
        QTest::newRow("not in sync") << failed
                                     << "avrdude: stk500v2_getsync(): not in sync: resp=0x00\nFailed uploading: "
                                        "uploading error: exit status 1"
                                     << notStarted << link;
        QTest::newRow("programmer not responding")
            << failed << "avrdude: stk500_recv(): programmer is not responding" << notStarted << link;
        // Having begun to write does not rule out another try when avrdude itself reports the lost
        // link; compare the watchdog rows below.
        QTest::newRow("a timeout while writing")
            << failed << "avrdude: stk500v2_ReceiveMessage(): timeout" << writing << link;
        QTest::newRow("verification mismatch")
            << failed << "avrdude: verification error, first mismatch at byte 0x0000" << writing
            << int(UploadRetry::Kind::Verification);
        QTest::newRow("the core is not installed")
            << failed
            << "Error during Upload: Platform 'arduino:avr' not found: platform arduino:avr is not installed"
            << notStarted << none;
        QTest::newRow("a core for another processor")
            << failed << "fork/exec avrdude: bad CPU type in executable" << notStarted << none;
        // "mismatch" alone is not enough for the Verification kind: this one is found in the image
        // before the upload, and the same image would be refused again.
        QTest::newRow("a refused image")
            << failed << "The image cannot be uploaded: line 1: checksum mismatch" << notStarted << none;
        QTest::newRow("the port went away")
            << failed << "avrdude: ser_open(): can't open device \"/dev/ttyACM0\": No such file or directory"
            << notStarted << none;
        // Taken from FirmwareUpload rather than spelled out, so that a change of its wording is
        // tested against the classification too.
        QTest::newRow("unplugged during the upload")
            << failed << FirmwareUpload::unpluggedReason() << writing << none;
        QTest::newRow("anything else") << failed << "Command failed with exit code 1" << notStarted << none;
        // This row and the next differ only in the phase. Silence before the upload has begun
        // counts as a link that did not come up, silence during writing is not tried again.
        QTest::newRow("the watchdog before any page")
            << int(UploadOutcome::TimedOut) << "arduino-cli printed nothing for 30 s" << notStarted << link;
        QTest::newRow("the watchdog while writing")
            << int(UploadOutcome::TimedOut) << "arduino-cli printed nothing for 30 s" << writing << none;
        QTest::newRow("cancelled") << int(UploadOutcome::Cancelled) << "" << notStarted << none;
    }

    void whichFailuresAreTriedAgain()
    {
        QFETCH(int, outcome);
        QFETCH(QString, error);
        QFETCH(int, phase);
        QFETCH(int, kind);
        UploadResult result;
        result.outcome = UploadOutcome(outcome);
        result.error = error;
        result.progress.phase = UploadProgress::Phase(phase);
        QCOMPARE(int(UploadRetry::kindOf(result)), kind);
    }
};

QTEST_GUILESS_MAIN(UploadRetryTest)
#include "tst_UploadRetry.moc"
