/*
 * Runs UploadJob against a shell script that plays the upload tool, and checks the job's signals,
 * its outcome and what becomes of its serial number. The port given to a job picks the script's
 * behaviour. The script and the image are made once in a fake home that the tests share, so each
 * test first removes the files that earlier runs left there. Files also pace the script: a slot on
 * phaseChanged creates a "seen-" file, and the script waits for it before it prints the next
 * phase. A job works through the event loop, so the tests start it and then wait for a state.
 */
#include "FakeHome.h"
#include "StandInImage.h"
#include "StandInPorts.h"
#include "core/Translations.h"
#include "serial/SerialPool.h"
#include "station/UploadJob.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An upper limit for waiting, in milliseconds. The waits end as soon as their condition holds, so
// only a failing test takes this long.
constexpr int waitMs = 20000;

// A stand-in whose upload does what the port says: ACM0 writes, verifies and is done, each phase going
// on once the test has seen the one before (~/seen-writing...); ACM1 gets no answer from the board the
// first time and goes through the next; ACM2 never gets an answer; ACM3 starts writing and hangs until
// it is stopped.
const QString toolBody = QStringLiteral(
    "[ \"$1\" = upload ] || exit 9\n"
    "seen() { until [ -e \"$HOME/seen-$1\" ]; do sleep 0.02; done; }\n"
    "through() {\n"
    "  printf '\\nWriting | ##################################################' >&2; seen writing\n"
    "  printf ' | 100%% 0.10s\\n\\nReading | ##################################################' >&2\n"
    "  seen verifying; printf ' | 100%% 0.10s\\n\\navrdude: 1 bytes of flash verified\\n' >&2\n"
    "}\n"
    "noAnswer() {\n"
    "  echo 'avrdude: stk500v2_getsync(): timeout communicating with programmer' >&2; exit 1\n"
    "}\n"
    "case \"$5\" in\n"
    "  /dev/ttyACM0) through ;;\n"
    "  /dev/ttyACM1) [ -e \"$HOME/answered\" ] && through && exit 0; touch \"$HOME/answered\"; noAnswer ;;\n"
    "  /dev/ttyACM2) noAnswer ;;\n"
    "  /dev/ttyACM3) printf '\\nWriting | ###' >&2; exec sleep 1000 ;;\n"
    "  /dev/ttyACM4) cp \"$7\" \"$HOME/flashed.hex\"; printf '\\nWriting | "
    "##################################################'"
    " >&2; printf ' | 100%% 0.10s\\n\\nReading | ################################################## | 100%% "
    "0.10s\\n' >&2;"
    " printf '\\navrdude: 1 bytes of flash verified\\n' >&2 ;;\n"
    "  /dev/ttyACM5) printf '\\nWriting | ###' >&2; echo 'avrdude: stk500v2_ReceiveMessage(): timeout' >&2; "
    "exit 1 ;;\n"
    "esac\n");

// The board's serial number is made from the last character of the port, so "/dev/ttyACM3" gives
// "SN-3" and the boards stay distinct.
WatchedBoard boardOn(const QString& port)
{
    return WatchedBoard{ArduinoBoard::make(port, QStringLiteral("Arduino Mega or Mega 2560")),
                        BoardIdentity{port, QStringLiteral("SN-") + port.right(1), QString()},
                        QStringLiteral("0x2341"), QStringLiteral("0x0042")};
}

// There is no default label, so a compiler can warn when a new outcome is not handled. The last
// case leaves the switch and shares the final return, which gives every path a value.
QString wordFor(UploadOutcome outcome)
{
    switch (outcome) {
    case UploadOutcome::Done:
        return QStringLiteral("done");
    case UploadOutcome::Failed:
        return QStringLiteral("failed");
    case UploadOutcome::Cancelled:
        return QStringLiteral("cancelled");
    case UploadOutcome::TimedOut:
        break;
    }
    return QStringLiteral("timed out");
}

// These words also name files. "writing" becomes "seen-writing", which the script waits for by
// that exact name, so changing "writing" or "verifying" here without the script would leave it
// waiting until the test times out.
QString wordFor(UploadProgress::Phase phase)
{
    switch (phase) {
    case UploadProgress::Phase::NotStarted:
        return QStringLiteral("not started");
    case UploadProgress::Phase::ReadingSignature:
        return QStringLiteral("reading");
    case UploadProgress::Phase::Erasing:
        return QStringLiteral("erasing");
    case UploadProgress::Phase::Writing:
        return QStringLiteral("writing");
    case UploadProgress::Phase::Verifying:
        return QStringLiteral("verifying");
    case UploadProgress::Phase::Checking:
        return QStringLiteral("checking");
    case UploadProgress::Phase::Done:
        break;
    }
    return QStringLiteral("done");
}

} // namespace

// What a job tells of itself, step by step, whoever follows it.
class UploadJobTest : public QObject
{
    Q_OBJECT

    FakeHome m_home;
    // Built from m_home, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    QString m_image = m_home.scratchPath() + QStringLiteral("/blink.hex");

private Q_SLOTS:
    // Qt Test runs this once before the first test. The image file is closed when the method
    // returns, so its bytes are on disk before a job reads them.
    void initTestCase()
    {
        QVERIFY(Translations::install(*QCoreApplication::instance()));
        m_home.writeTool(toolBody);
        QFile image(m_image);
        QVERIFY(image.open(QIODevice::WriteOnly));
        image.write(smallestImage);
    }

    // "told" is the complete list of steps, so a missing, doubled or misplaced signal fails the
    // row. The outcome travels as an int and is cast back in the test.
    void itsTransitionsComeInOrder_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("retryDelayMs");
        // What is done to the job once it is `stoppedWhen`: "cancel", "unplug", or nothing.
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("stoppedWhen"); // "waiting to retry", "writing"
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<int>("outcome");

        QTest::newRow("done on the first attempt")
            << "/dev/ttyACM0" << 50 << QString() << QString()
            << QStringList{"attempt 1 started", "phase writing",  "phase verifying",
                           "phase done",        "attempt 1 done", "job done"}
            << int(UploadOutcome::Done);
        // The first attempt shows no phase, since the script prints only an error before it exits.
        // It leaves the file "answered" behind, and this lets the second attempt through.
        QTest::newRow("failed, tried again, then done")
            << "/dev/ttyACM1" << 50 << QString() << QString()
            << QStringList{"attempt 1 started", "attempt 1 failed, another follows",
                           "attempt 2 started", "phase writing",
                           "phase verifying",   "phase done",
                           "attempt 2 done",    "job done"}
            << int(UploadOutcome::Done);
        // The delay of 60000 ms is longer than waitMs, so no second attempt can start before the
        // job is stopped. No attempt is running at that point, so the job ends without another
        // "attempt" step.
        QTest::newRow("cancelled while waiting to retry")
            << "/dev/ttyACM2" << 60000 << "cancel"
            << "waiting to retry"
            << QStringList{"attempt 1 started", "attempt 1 failed, another follows", "job cancelled"}
            << int(UploadOutcome::Cancelled);
        // The same wait as above, but a board that goes away makes the job failed and not
        // cancelled.
        QTest::newRow("unplugged while waiting to retry")
            << "/dev/ttyACM2" << 60000 << "unplug"
            << "waiting to retry"
            << QStringList{"attempt 1 started", "attempt 1 failed, another follows", "job failed"}
            << int(UploadOutcome::Failed);
        // One retry is allowed here too, yet a cancelled attempt must not be followed by another.
        // The script uses exec, so sleep takes the place of the shell and ends with the process
        // that the job stops.
        QTest::newRow("cancelled while running")
            << "/dev/ttyACM3" << 50 << "cancel"
            << "writing"
            << QStringList{"attempt 1 started", "phase writing", "attempt 1 cancelled", "job cancelled"}
            << int(UploadOutcome::Cancelled);
    }

    void itsTransitionsComeInOrder()
    {
        QFETCH(QString, port);
        QFETCH(int, retryDelayMs);
        QFETCH(QString, stop);
        QFETCH(QString, stoppedWhen);
        QFETCH(QStringList, told);
        QFETCH(int, outcome);
        // A leftover "answered" would let ttyACM1 through at its first attempt, and leftover
        // "seen-" files would let the script run on without waiting for the test. Removing a file
        // that is not there does nothing.
        for (const char* mark : {"answered", "seen-writing", "seen-verifying"})
            QFile::remove(m_home.path() + u'/' + QLatin1String(mark));

        UploadJob job(boardOn(port), m_image, RunLimits{}, std::make_shared<OpenPorts>());
        // One retry means two attempts at most.
        job.setRetries(1);
        job.setRetryDelay(std::chrono::milliseconds(retryDelayMs));
        QStringList steps;
        // A check that fails inside a slot leaves only the slot, but Qt Test still counts the test
        // as failed.
        connect(&job, &UploadJob::attemptStarted, this, [&steps, &job](int attempt) {
            QVERIFY(job.isRunning());
            steps << QStringLiteral("attempt %1 started").arg(attempt);
        });
        // The job's progress must already show the new phase when the signal comes. Opening the
        // file for writing creates it, and that releases the script, so a phase is recorded here
        // before the next one is printed.
        connect(&job, &UploadJob::phaseChanged, this, [this, &steps, &job](UploadProgress::Phase phase) {
            QCOMPARE(job.progress().phase, phase);
            steps << QStringLiteral("phase ") + wordFor(phase);
            QFile seen(m_home.path() + QStringLiteral("/seen-") + wordFor(phase));
            QVERIFY(seen.open(QIODevice::WriteOnly));
        });
        // The job's state must be settled before this signal is sent: either it is waiting to
        // retry, or it has ended, even though finished has not been recorded yet.
        connect(&job, &UploadJob::attemptEnded, this,
                [&steps, &job](int attempt, const UploadResult& result, bool retrying) {
                    QCOMPARE(job.isWaitingToRetry(), retrying);
                    QCOMPARE(job.hasEnded(), !retrying);
                    // A failed first attempt with a retry to come reads "attempt 1 failed, another
                    // follows". Without a retry, the last part is empty.
                    steps << QStringLiteral("attempt %1 %2%3")
                                 .arg(attempt)
                                 .arg(wordFor(result.outcome),
                                      retrying ? QStringLiteral(", another follows") : QString());
                });
        // A job that finished without an outcome would show up as "job (none)" in the list, where
        // reading the empty optional would be undefined.
        connect(&job, &UploadJob::finished, this, [&steps, &job] {
            QVERIFY(job.hasEnded());
            steps << QStringLiteral("job ") +
                         (job.outcome() ? wordFor(*job.outcome()) : QStringLiteral("(none)"));
        });
        QVERIFY(!job.hasStarted());
        QCOMPARE(job.outcome(), std::nullopt);

        job.start();
        // The rows that stop the job wait here for the right moment. The others go straight on and
        // are checked just after the start.
        if (stoppedWhen == u"waiting to retry")
            QTRY_VERIFY_WITH_TIMEOUT(job.isWaitingToRetry(), waitMs);
        else if (stoppedWhen == u"writing")
            QTRY_COMPARE_WITH_TIMEOUT(job.progress().phase, UploadProgress::Phase::Writing, waitMs);
        // Waiting to retry counts as running too, and there is no outcome until the whole job has
        // ended, even after a failed attempt.
        QVERIFY(job.isRunning());
        QCOMPARE(job.outcome(), std::nullopt);
        if (stop == u"cancel")
            job.cancel();
        else if (stop == u"unplug")
            job.endBecauseUnplugged();
        QTRY_VERIFY_WITH_TIMEOUT(job.hasEnded(), waitMs);

        QCOMPARE(steps, told);
        QCOMPARE(job.outcome(), UploadOutcome(outcome));
        QCOMPARE(job.uploadResult().outcome, UploadOutcome(outcome));
        // Nothing more comes once it has ended.
        QTest::qWait(100);
        QCOMPARE(steps, told);
    }

    // Each board's number: reserved when its copy is made, the same for a retry, and then used, released
    // or void by how the job ended; the tool is given the patched copy.
    void itsSerialNumberIsSettledByHowItEnded_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("stop"); // "cancel when writing", or nothing
        QTest::addColumn<int>("outcome");
        QTest::addColumn<qint64>("left");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<QList<quint64>>("voided");
        // The pool is 7 to 9, so using 7 leaves two numbers. On this port the script copies the
        // image it is given to flashed.hex, which the test reads afterwards.
        QTest::newRow("done: used") << "/dev/ttyACM4" << QString() << int(UploadOutcome::Done) << qint64(2)
                                    << qint64(1) << QList<quint64>{};
        // Two attempts take one number between them. If the retry took a new one, only one number
        // would be left and not two.
        QTest::newRow("tried again and done: one number, used")
            << "/dev/ttyACM1" << QString() << int(UploadOutcome::Done) << qint64(2) << qint64(1)
            << QList<quint64>{};
        // The script fails before it prints a writing phase, so 7 goes back and all three numbers
        // are left.
        QTest::newRow("no answer, nothing written: released")
            << "/dev/ttyACM2" << QString() << int(UploadOutcome::Failed) << qint64(3) << qint64(0)
            << QList<quint64>{};
        // The script begins its writing bar and then fails. The board may hold part of the number
        // by then, so 7 is neither used nor given out again.
        QTest::newRow("failed while writing: void")
            << "/dev/ttyACM5" << QString() << int(UploadOutcome::Failed) << qint64(2) << qint64(0)
            << QList<quint64>{7};
        QTest::newRow("cancelled while writing: void")
            << "/dev/ttyACM3"
            << "cancel when writing" << int(UploadOutcome::Cancelled) << qint64(2) << qint64(0)
            << QList<quint64>{7};
    }
    void itsSerialNumberIsSettledByHowItEnded()
    {
        QFETCH(QString, port);
        QFETCH(QString, stop);
        QFETCH(int, outcome);
        QFETCH(qint64, left);
        QFETCH(qint64, used);
        QFETCH(QList<quint64>, voided);
        // flashed.hex is removed as well, so a copy found later comes from this run.
        for (const char* mark : {"answered", "seen-writing", "seen-verifying", "flashed.hex"})
            QFile::remove(m_home.path() + u'/' + QLatin1String(mark));
        // A new records folder for each row, so every pool starts with no number taken.
        QTemporaryDir records;
        SerialNumberScheme scheme;
        scheme.address = 0x100;
        scheme.first = 7;
        scheme.last = 9;
        // Declared before the job, which is given its address, so it is destroyed after the job.
        SerialNumbers numbers;
        numbers.setScheme(scheme, records.path());

        UploadJob job(boardOn(port), m_image, RunLimits{}, std::make_shared<OpenPorts>());
        // Only ttyACM1 needs a second attempt. With no retries, ttyACM2 fails after its first one.
        job.setRetries(port == u"/dev/ttyACM1" ? 1 : 0);
        job.setRetryDelay(std::chrono::milliseconds(50));
        job.setSerialNumbers(&numbers);
        QStringList attemptsTold;
        // Creates the files the script waits for, as ttyACM1 pauses at each phase here too.
        connect(&job, &UploadJob::phaseChanged, this, [this](UploadProgress::Phase phase) {
            QFile seen(m_home.path() + QStringLiteral("/seen-") + wordFor(phase));
            QVERIFY(seen.open(QIODevice::WriteOnly));
        });
        connect(&job, &UploadJob::serialNumberTaken, this,
                [&attemptsTold](const QString& text) { attemptsTold << text; });
        job.start();
        if (stop == u"cancel when writing") {
            QTRY_COMPARE_WITH_TIMEOUT(job.progress().phase, UploadProgress::Phase::Writing, waitMs);
            job.cancel();
        }
        QTRY_VERIFY_WITH_TIMEOUT(job.hasEnded(), waitMs);
        QCOMPARE(job.outcome(), UploadOutcome(outcome));
        QCOMPARE(job.flashedSerial(), QStringLiteral("7"));
        // The list is built as that many copies of "7". Two attempts give "7", "7", so the signal
        // comes once for each attempt and carries the same number.
        QCOMPARE(attemptsTold, QStringList(job.attempt(), QStringLiteral("7")));
        QCOMPARE(job.uploadResult().flashedSerial, QStringLiteral("7"));
        // A SHA-256 sum is 32 bytes, which makes 64 hex digits. It is there even when the upload
        // failed, since the copy is made before the tool runs.
        QCOMPARE(job.uploadResult().patchedSha256.size(), 64);
        QVERIFY(job.transcript().consoleOutput().contains(QStringLiteral("Serial number 7 goes to 0x100.")));
        // The count is polled, so it need not be up to date at the very moment the job ends.
        QTRY_COMPARE_WITH_TIMEOUT(numbers.left(), std::optional(left), waitMs);
        // A second pool on the same folder shows what the records say, apart from the object the
        // job used. No number may stay reserved once the job is over.
        SerialPool pool(scheme, records.path());
        QCOMPARE(pool.counts().used, used);
        QCOMPARE(pool.voidNumbers(), voided);
        QCOMPARE(pool.counts().reserved, 0);
        if (port == u"/dev/ttyACM4") {
            // The copy the tool was given: the image's byte, then the number at 0x100, least significant
            // first.
            QFile flashed(m_home.path() + QStringLiteral("/flashed.hex"));
            QVERIFY(flashed.open(QIODevice::ReadOnly));
            // In the third record, 04 is the length, 0100 the address and 07000000 the number 7
            // with its lowest byte first. The bytes add up to 0x0C, so the checksum is F4.
            QCOMPARE(flashed.readAll(),
                     QByteArray(":020000040000FA\n:0100000000FF\n:0401000007000000F4\n:00000001FF\n"));
        }
    }

    // No number left: the tool never runs, and the job fails saying so, as the image's fault.
    void anEmptyPoolFlashesNothing()
    {
        // The ttyACM4 row of the test above leaves this file in the shared home. It would make the
        // check below fail although the tool never ran.
        QFile::remove(m_home.path() + QStringLiteral("/flashed.hex"));
        QTemporaryDir records;
        SerialNumberScheme scheme;
        scheme.address = 0x100;
        scheme.first = 7;
        scheme.last = 7;
        // Another job of this program holds the only number.
        QCOMPARE(SerialPool(scheme, records.path()).reserve().number, std::optional<quint64>(7));
        SerialNumbers numbers;
        numbers.setScheme(scheme, records.path());
        // On this port the script would copy the image as soon as it ran, so a missing flashed.hex
        // shows that it was not started.
        UploadJob job(boardOn(QStringLiteral("/dev/ttyACM4")), m_image, RunLimits{},
                      std::make_shared<OpenPorts>());
        job.setSerialNumbers(&numbers);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(job.hasEnded(), waitMs);
        QCOMPARE(job.outcome(), UploadOutcome::Failed);
        QVERIFY(job.serialPoolEmpty());
        // The result puts the blame on the image and not on the board or the connection, and the
        // message names the range of the pool.
        QVERIFY(job.uploadResult().imageRefused);
        QCOMPARE(job.uploadResult().error, QStringLiteral("No serial numbers are left in the pool 7 to 7."));
        QCOMPARE(job.flashedSerial(), QString());
        QVERIFY(!QFile::exists(m_home.path() + QStringLiteral("/flashed.hex")));
        // The other job's reservation must still stand: this job may neither take over nor release
        // a number it did not reserve.
        QCOMPARE(SerialPool(scheme, records.path()).counts().reserved, 1);
    }
};

QTEST_GUILESS_MAIN(UploadJobTest)
#include "tst_UploadJob.moc"
