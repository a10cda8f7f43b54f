/*
 * Runs real upload jobs against a shell script standing in for the upload tool and checks how a
 * list of them adds up. Jobs added while others run form one round, and roundFinished delivers its
 * counts and ended uploads once the last has ended. AlertPolicy then turns those into what the
 * operator is told, which depends on whether the round was several uploads or a station's. The
 * script picks its behaviour from the port, so the port given to jobFor decides how a job ends.
 */
#include "FakeHome.h"
#include "StandInImage.h"
#include "StandInPorts.h"
#include "station/UploadJobList.h"
#include "core/Translations.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

// An upper limit, not a delay: the QTRY macros go on as soon as their condition holds. It leaves
// slow machines time to start several processes.
constexpr int waitMs = 20000;

// A stand-in whose upload does what the port says: ACM0 succeeds, ACM1 misses the core, ACM2 hangs
// until cancelled, ACM3 gets no answer from the board.
const QString toolBody = QStringLiteral(
    "[ \"$1\" = upload ] || exit 9\n"
    "echo \"avrdude: opening $5\" >&2\n"
    "case \"$5\" in\n"
    "  /dev/ttyACM0) sleep 0.3; echo 'avrdude: 1 bytes of flash verified' >&2 ;;\n"
    "  /dev/ttyACM1) echo 'Error during Upload: platform arduino:avr is not installed' >&2; exit 1 ;;\n"
    "  /dev/ttyACM2) exec sleep 1000 ;;\n"
    "  /dev/ttyACM3) echo 'avrdude: stk500v2_getsync(): timeout communicating with programmer' >&2\n"
    "                echo 'Failed uploading: uploading error: exit status 1' >&2; exit 1 ;;\n"
    "esac\n");

// The serial number ends in the port's last character, so /dev/ttyACM2 gives SN-2 and every board
// has an identity of its own.
WatchedBoard boardOn(const QString& port)
{
    return WatchedBoard{ArduinoBoard::make(port, QStringLiteral("Arduino Mega or Mega 2560")),
                        BoardIdentity{port, QStringLiteral("SN-") + port.right(1)}, QStringLiteral("0x2341"),
                        QStringLiteral("0x0042")};
}

} // namespace

// Several uploads side by side, each with its own transcript, and what they come to together.
class UploadJobListTest : public QObject
{
    Q_OBJECT

    FakeHome m_home;
    // Members are initialised in the order they are declared, so m_home must stay above this line,
    // which calls it.
    QString m_image = m_home.scratchPath() + QStringLiteral("/blink.hex");
    std::shared_ptr<const PortSystem> m_ports = std::make_shared<OpenPorts>();

    // The job is handed over as a unique_ptr and the list takes ownership. Tests keep only plain
    // pointers, valid while the list holds the job.
    std::unique_ptr<UploadJob> jobFor(const QString& port)
    {
        return std::make_unique<UploadJob>(boardOn(port), m_image, RunLimits{}, m_ports);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The expected texts below are compared word for word, so the translations and the English
        // locale are fixed before any job is made.
        QVERIFY(Translations::install(*QCoreApplication::instance()));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_home.writeTool(toolBody);
        QFile image(m_image);
        QVERIFY(image.open(QIODevice::WriteOnly));
        image.write(smallestImage);
    }

    // Four uploads run at once and end in different ways: one succeeds, two fail and one is
    // cancelled. Together they must give a single roundFinished signal.
    void aRoundGathersWhatItsUploadsCameTo()
    {
        UploadJobList list;
        QSignalSpy rounds(&list, &UploadJobList::roundFinished);
        QList<UploadJob*> jobs;
        for (const char* port : {"/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyACM2", "/dev/ttyACM3"})
            jobs.append(&list.add(jobFor(QString::fromLatin1(port)), true));
        QCOMPARE(list.runningCount(), 4);
        QVERIFY(jobs[2]->isRunning());
        // Waits until the hanging tool has printed its port, so the cancel hits a process that is
        // really running and not one still starting. Nothing else would end this upload, and the
        // round stays open until it does.
        QTRY_VERIFY_WITH_TIMEOUT(jobs[2]->transcript().consoleOutput().contains("avrdude: opening /dev/ttyACM2"),
                                 waitMs);
        jobs[2]->cancel();
        QTRY_COMPARE_WITH_TIMEOUT(rounds.count(), 1, waitMs);
        QCOMPARE(list.runningCount(), 0);

        const auto round = rounds.first().first().value<UploadJobList::Round>();
        QCOMPARE(round.done, 1);
        // Both ACM1 and ACM3 count as failed here, though the alerts below treat them differently.
        QCOMPARE(round.failed, 2);
        QCOMPARE(round.cancelled, 1);
        QVERIFY(round.startedByOperator);
        const AlertPolicy::Alerts alerts =
            AlertPolicy::alertsFor(AlertPolicy::Round::Several, round.ended, false);
        // The missing core gets an alert of its own, so the error text speaks of 1 board, ACM3,
        // although the round counted 2 failures.
        QVERIFY(alerts.coreMissing);
        QVERIFY(!alerts.architectureMismatch);
        QCOMPARE(alerts.error,
                 QStringLiteral("The upload failed on 1 board:\n\n"
                                "/dev/ttyACM3: Failed: stk500v2_getsync(): timeout communicating with programmer"
                                "\n\nSelect a board's row to read its transcript."));

        QCOMPARE(jobs[0]->resultText(), QStringLiteral("Done"));
        QCOMPARE(jobs[1]->resultText(), QStringLiteral("Failed: the Arduino AVR core is not installed"));
        QCOMPARE(jobs[2]->resultText(), QStringLiteral("Cancelled"));
        // The progress text says how far an upload came, the result text why it ended. They agree
        // for a finished upload and differ for a failed or cancelled one.
        QCOMPARE(jobs[0]->progressText(), QStringLiteral("Done"));
        QCOMPARE(jobs[1]->progressText(), QStringLiteral("Failed while waiting for the board"));
        QCOMPARE(jobs[2]->progressText(), QStringLiteral("Cancelled while waiting for the board"));
        // Each transcript is its upload's own, in the words of the single upload.
        for (int index = 0; index < 4; ++index) {
            // Every transcript is searched for all four ports and may contain only its own, which
            // would catch output landing in a neighbour's transcript.
            const QString transcript = jobs[index]->transcript().consoleOutput();
            for (int other = 0; other < 4; ++other)
                QCOMPARE(transcript.contains(QStringLiteral("Port: /dev/ttyACM%1").arg(other)),
                         index == other);
            QVERIFY(transcript.contains("=== Starting Upload ==="));
        }
        QVERIFY(jobs[0]->transcript().consoleOutput().contains("=== Upload Complete ==="));
        QVERIFY(jobs[2]->transcript().consoleOutput().contains("=== Upload Cancelled ==="));
        QVERIFY(jobs[0]->elapsedMs() >= 300);
        // The clock must stop with the upload. If it still ran, the 50 ms wait would show up in
        // the second reading.
        const qint64 frozen = jobs[0]->elapsedMs();
        QTest::qWait(50);
        QCOMPARE(jobs[0]->elapsedMs(), frozen);

        // The next upload starts a round of its own.
        list.add(jobFor("/dev/ttyACM0"), false);
        // The count goes to 2 and the new round holds one upload, so nothing is carried over from
        // the four before it. Added with false, it is not marked as started by the operator.
        QTRY_COMPARE_WITH_TIMEOUT(rounds.count(), 2, waitMs);
        const auto next = rounds.last().first().value<UploadJobList::Round>();
        QCOMPARE(next.done, 1);
        QCOMPARE(next.failed, 0);
        QVERIFY(!next.startedByOperator);
        // A station round in which everything succeeded raises no alert at all.
        QCOMPARE(AlertPolicy::alertsFor(AlertPolicy::Round::Station, next.ended, false), AlertPolicy::Alerts{});

        // Ended rows can go; the list then holds what still runs.
        list.add(jobFor("/dev/ttyACM2"), true);
        // The spy is attached just before the call, so it sees this removal alone. Five ended rows
        // go in one signal, and the pointers in jobs must not be used from here on.
        QSignalSpy removed(&list, &UploadJobList::jobsRemoved);
        list.removeEnded();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(list.jobs().size(), 1);
        QVERIFY(list.jobs().first()->isRunning());
        // The remaining upload would sleep for 1000 seconds. Cancelling it and waiting for its
        // round leaves no process behind when the list is destroyed.
        list.cancelAll();
        QTRY_COMPARE_WITH_TIMEOUT(rounds.count(), 3, waitMs);
    }

    // The same ACM3 failure that gives an error text in a round of several uploads must give none
    // in a station round, though it still counts as failed.
    void aFailureOfAStationUploadIsNoOperatorsFailure()
    {
        UploadJobList list;
        QSignalSpy rounds(&list, &UploadJobList::roundFinished);
        list.add(jobFor("/dev/ttyACM3"), false);
        QTRY_COMPARE_WITH_TIMEOUT(rounds.count(), 1, waitMs);
        const auto round = rounds.first().first().value<UploadJobList::Round>();
        QCOMPARE(round.failed, 1);
        QVERIFY(!AlertPolicy::alertsFor(AlertPolicy::Round::Station, round.ended, false).error);
    }
};

QTEST_GUILESS_MAIN(UploadJobListTest)
#include "tst_UploadJobList.moc"
