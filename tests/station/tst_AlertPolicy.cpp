/*
 * Checks which alerts the operator gets when a round of uploads ends. Each data row writes its
 * uploads as short strings, next to the kind of round, whether a core alert or installation is
 * already there, and the three answers expected. For each row, alerts() turns the strings into
 * AlertPolicy::Ended values with ended(), passes them to AlertPolicy::alertsFor() and compares the
 * result. The expected texts are matched word for word, so the translations are installed before
 * the first row runs.
 */
#include "core/Translations.h"
#include "station/AlertPolicy.h"

#include <QTest>

namespace {

// Expected to raise the core alert in place of an error text, or nothing at all while a core alert
// or installation is already there.
const QString coreMissing = QStringLiteral(
    "Error during Upload: Platform 'arduino:avr' not found: platform arduino:avr is not installed");
// Expected to be told as an architecture mismatch, with neither the core alert nor an error text.
const QString badCpu = QStringLiteral("fork/exec avrdude: bad CPU type in executable");
// An ordinary failure: a single round adds what to check, while a round of several lists the
// reason without that advice.
const QString notInSync = QStringLiteral("avrdude: stk500v2_getsync(): not in sync: resp=0x00");

// "PORT OUTCOME [error]" with OUTCOME one of done, failed, cancelled, timedout; a leading "station " marks an
// upload station mode started.
AlertPolicy::Ended ended(const QString& description)
{
    // Splitting at each single space keeps empty parts, so the join below restores the reason
    // exactly: "a  b" becomes "a", "", "b" and then "a  b" again. Line breaks are not split at.
    QStringList words = description.split(u' ');
    AlertPolicy::Ended upload;
    if (words.first() == u"station") {
        // Without the leading word the field keeps its default, which the rows use for the
        // operator's own uploads.
        upload.startedByOperator = false;
        words.removeFirst();
    }
    // Both takeFirst() calls need a word to take, so a description must hold at least a port and
    // an outcome.
    upload.port = words.takeFirst();
    const QString outcome = words.takeFirst();
    // Any word but the three named here becomes Failed, which "checkfailed" relies on; a misspelt
    // outcome would also count as a failure.
    upload.result.outcome = outcome == u"done"        ? UploadOutcome::Done
                            : outcome == u"cancelled" ? UploadOutcome::Cancelled
                            : outcome == u"timedout"  ? UploadOutcome::TimedOut
                                                      : UploadOutcome::Failed;
    // A failed boot check is a Failed upload with this flag cleared as well; the flag tells it
    // apart from a plain "failed".
    if (outcome == u"checkfailed")
        upload.result.bootCheckPassed = false;
    // Empty when nothing follows the outcome, as in "/dev/ttyACM0 done".
    upload.result.error = words.join(u' ');
    upload.result.port = upload.port;
    // The rows for several boards expect this text after the port, such as "/dev/ttyACM2: Timed
    // out"; the reason given after "timedout" does not appear in it.
    upload.resultText = upload.result.outcome == UploadOutcome::TimedOut ? QStringLiteral("Timed out")
                                                                         : "Failed: " + upload.result.error;
    return upload;
}

} // namespace

// Lets the test data carry the kind of round as a column. The macro specialises a Qt template, so
// it stands outside the unnamed namespace and ahead of the class that uses the type.
Q_DECLARE_METATYPE(AlertPolicy::Round)

// What the operator is told when a round of uploads ends: the single upload, a batch, station mode.
class AlertPolicyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // If this fails, QTest runs none of the rows.
    void initTestCase() { QVERIFY(Translations::install(*QCoreApplication::instance())); }

    void alerts_data()
    {
        QTest::addColumn<AlertPolicy::Round>("round");
        QTest::addColumn<QStringList>("uploads");
        // The last input to the policy; the columns after it are what the policy should answer.
        QTest::addColumn<bool>("coreAlertOrInstallation");
        QTest::addColumn<bool>("core");
        QTest::addColumn<bool>("architecture");
        QTest::addColumn<QString>("error"); // empty: no error alert

        using R = AlertPolicy::Round;
        // Taken from the policy itself, so the rows check where this advice appears. The other
        // texts are spelled out here, so their wording is checked too.
        const QString advice = AlertPolicy::boardDidNotAnswer();
        const QString select = QStringLiteral("Select a board's row to read its transcript.");
        QTest::newRow("single: done")
            << R::Single << QStringList{"/dev/ttyACM0 done"} << false << false << false << "";
        QTest::newRow("single: cancelled")
            << R::Single << QStringList{"/dev/ttyACM0 cancelled"} << false << false << false << "";
        const QString linkAdvice = QStringLiteral("Check that the chosen port is the board's, that the USB "
                                                  "cable is plugged in firmly and carries data, "
                                                  "and that the board is an Arduino Mega 2560. Then press "
                                                  "the board's reset button and upload again.");
        QTest::newRow("single: failed, with what to check")
            << R::Single << QStringList{"/dev/ttyACM0 failed " + notInSync} << false << false << false
            << "Upload failed: " + notInSync + "\n\n" + linkAdvice;
        // With no advice to give, the text ends right after the reason, without a trailing blank
        // line.
        QTest::newRow("single: failed, nothing known to check")
            << R::Single << QStringList{"/dev/ttyACM0 failed Command failed with exit code 2"} << false
            << false << false << "Upload failed: Command failed with exit code 2";
        // A frozen board tried three times: avrdude's banner and every attempt, thirty lines and more.
        QStringList banner;
        // Three attempts of 6 + 4 lines, plus the two added after the loop, make 32 lines.
        for (int attempt = 0; attempt < 3; ++attempt) {
            banner << "avrdude: Version 6.3-20190619"
                   << "         Copyright (c) 2000-2005 Brian Dean"
                   << "         System wide configuration file is \"/etc/avrdude.conf\""
                   << "         Using Port                    : /dev/ttyACM0"
                   << "         Using Programmer              : wiring"
                   << "         Overriding Baud Rate          : 115200";
            for (int line = 0; line < 4; ++line)
                banner << "avrdude: stk500v2_ReceiveMessage(): timeout";
        }
        // The first of these two lines is the reason expected, without its "avrdude: " prefix;
        // neither the repeated timeouts above nor the closing summary line is quoted.
        banner << "avrdude: stk500v2_getsync(): timeout communicating with programmer"
               << "Failed uploading: uploading error: exit status 1";
        QTest::newRow("single: a long output is told by its reason, in a few lines")
            << R::Single << QStringList{"/dev/ttyACM0 failed " + banner.join(u'\n')} << false << false
            << false
            << "Upload failed: stk500v2_getsync(): timeout communicating with programmer\n\n" + linkAdvice +
                   "\n\nThe tool's whole output is in the console.";
        // The boot check's reason quotes the board's lines, which may hold any word: its advice is its own.
        const QString missed =
            QStringLiteral("flashed, but the board did not print a line matching FW-OK within 10 s; "
                           "its last lines: \"sensor timeout\", \"error 3\"");
        QTest::newRow("single: flashed, but the boot check failed")
            << R::Single << QStringList{"/dev/ttyACM0 checkfailed " + missed} << false << false << false
            << "Upload failed: " + missed +
                   "\n\nThe image was written and verified, but the board did not show that it runs. Check "
                   "that "
                   "it is the right image for this board, that the boot check's pattern and baud rate match "
                   "what the image prints, and then the board itself (its crystal, its solder joints). The "
                   "board's lines are in the console.";
        // The empty error matters as much as the core flag: the operator gets one alert for this
        // failure, not two.
        QTest::newRow("single: core missing")
            << R::Single << QStringList{"/dev/ttyACM0 failed " + coreMissing} << false << true << false << "";
        QTest::newRow("single: core for another processor")
            << R::Single << QStringList{"/dev/ttyACM0 failed " + badCpu} << false << false << true << "";
        // The advice stands alone here, with neither "Upload failed:" nor the reason in front of
        // it.
        QTest::newRow("single: timed out")
            << R::Single << QStringList{"/dev/ttyACM0 timedout arduino-cli printed nothing for 30 s"} << false
            << false << false << advice;
        QTest::newRow("single: core missing while a core alert is up")
            << R::Single << QStringList{"/dev/ttyACM0 failed " + coreMissing} << true << false << false << "";
        // Three uploads but "2 boards": the one that is done is neither counted nor listed. The
        // advice comes once, after the list.
        QTest::newRow("several: each failed board with its reason, and the advice for a time out")
            << R::Several
            << QStringList{"/dev/ttyACM0 done", "/dev/ttyACM1 failed " + notInSync,
                           "/dev/ttyACM2 timedout arduino-cli printed nothing for 30 s"}
            << false << false << false
            << "The upload failed on 2 boards:\n\n/dev/ttyACM1: Failed: " + notInSync +
                   "\n/dev/ttyACM2: Timed out\n\n" + advice + "\n\n" + select;
        // Both boards failed, yet the text counts one: the board with the missing core is left to
        // the core alert.
        QTest::newRow("several: a missing core is the core alert, the rest the error alert")
            << R::Several
            << QStringList{"/dev/ttyACM0 failed " + coreMissing, "/dev/ttyACM1 failed " + notInSync} << false
            << true << false
            << "The upload failed on 1 board:\n\n/dev/ttyACM1: Failed: " + notInSync + "\n\n" + select;
        QTest::newRow("several: all done")
            << R::Several << QStringList{"/dev/ttyACM0 done", "/dev/ttyACM1 done"} << false << false << false
            << "";
        QTest::newRow("station: a failure raises nothing")
            << R::Station << QStringList{"station /dev/ttyACM0 failed " + notInSync} << false << false
            << false << "";
        // Unlike the failure in the row above, a missing core is raised even for an upload the
        // operator did not start.
        QTest::newRow("station: a missing core is asked about")
            << R::Station << QStringList{"station /dev/ttyACM0 failed " + coreMissing} << false << true
            << false << "";
        QTest::newRow("station: not while a core installation runs")
            << R::Station << QStringList{"station /dev/ttyACM0 failed " + coreMissing} << true << false
            << false << "";
        // The first upload has startedByOperator false, so it is missing from the count as well as
        // from the list.
        QTest::newRow("mixed round: only the operator's failures are listed")
            << R::Several
            << QStringList{"station /dev/ttyACM0 failed " + notInSync, "/dev/ttyACM1 failed " + notInSync}
            << false << false << false
            << "The upload failed on 1 board:\n\n/dev/ttyACM1: Failed: " + notInSync + "\n\n" + select;
    }

    void alerts()
    {
        QFETCH(AlertPolicy::Round, round);
        QFETCH(QStringList, uploads);
        QFETCH(bool, coreAlertOrInstallation);
        QFETCH(bool, core);
        QFETCH(bool, architecture);
        QFETCH(QString, error);

        QList<AlertPolicy::Ended> ends;
        // Keeps the row's order, in which the expected texts list the boards.
        for (const QString& upload : uploads)
            ends.append(ended(upload));
        const AlertPolicy::Alerts alerts = AlertPolicy::alertsFor(round, ends, coreAlertOrInstallation);
        QCOMPARE(alerts.coreMissing, core);
        QCOMPARE(alerts.architectureMismatch, architecture);
        // No error alert compares as empty text, which is how the rows write it.
        QCOMPARE(alerts.error.value_or(QString()), error);
    }
};

// Creates the QCoreApplication that initTestCase() dereferences. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(AlertPolicyTest)
#include "tst_AlertPolicy.moc"
