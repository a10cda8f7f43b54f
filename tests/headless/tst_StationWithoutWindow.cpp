#include "EnvironmentGuards.h"
#include "FileBytes.h"
#include "ProcessProbe.h"
#include "StandInDesk.h"
#include "StandInImage.h"
#include "StandInPorts.h"
#include "TestDatabase.h"
#include "headless/HeadlessStation.h"
#include "headless/SignalNotifier.h"
#include "station/UploadRecord.h"
#include "station/UploadRecordLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The longest a polled condition may take, in milliseconds. The waits return as soon as their
// condition holds, so a high limit costs time only when a test is failing.
constexpr int waitMs = 20000;
// The expected texts below spell these paths out, for example "/dev/ttyACM0: Done after 12.3 s",
// so a change here has to be made there too.
const QString acm0 = QStringLiteral("/dev/ttyACM0");
const QString acm1 = QStringLiteral("/dev/ttyACM1");

// avrdude's words when the bootloader never answered: a link failure, worth another try.
const QString linkTimeout =
    QStringLiteral("echo 'avrdude: stk500v2_getsync(): timeout communicating' >&2; exit 1");
// Fails on the first try of each port with a link time-out, then goes through.
const QString linkTimeoutOnce =
    QStringLiteral("mark=\"$HOME/tried-$(basename \"$port\")\"\n"
                   "if [ -e \"$mark\" ]; then echo 'avrdude done.  Thank you.' >&2; exit 0; fi\n"
                   "touch \"$mark\"; ") +
    linkTimeout;

// A station without a window over a stand-in desk, with what it told kept as text lines.
struct Run
{
    // Building a Run only wires it up; the test calls station.start() itself, after the desk is
    // ready. The default retry delay of 200 ms keeps tests with retries short, and a test that
    // needs the wait to last passes a longer one.
    Run(const StandInDesk& desk, HeadlessOptions options,
        std::chrono::milliseconds retryDelay = std::chrono::milliseconds(200))
        : station(std::move(options), dependencies(desk, retryDelay))
    {
        // Each event is kept twice, as it is and as text, in the same call. Both lists therefore
        // have the same length and order, and an index into lines is good for events too, which
        // the test of the unwritable record relies on.
        QObject::connect(&station, &HeadlessStation::happened, &station, [this](const StationEvent& event) {
            events.append(event);
            lines.append(event.textLine());
        });
        // exitCode stays empty until the station says it has ended, so has_value() is what the
        // tests wait on, and an empty one shows a station that is still running.
        QObject::connect(&station, &HeadlessStation::ended, &station, [this](int code) { exitCode = code; });
    }

    // Static because the constructor calls it in its initializer list, while the station is still
    // to be built from the result.
    static HeadlessStation::Dependencies dependencies(const StandInDesk& desk,
                                                      std::chrono::milliseconds retryDelay)
    {
        HeadlessStation::Dependencies made;
        made.portSystem = std::make_shared<OpenPorts>();
        // recordLines() reads uploads.jsonl from this same folder, and some tests put things there
        // before the station starts. The path must stay the same in all of these places.
        made.defaultRecordFolder = desk.home().scratchPath() + QStringLiteral("/record");
        made.firstListingSettling = std::chrono::milliseconds(300);
        made.retryDelay = retryDelay;
        return made;
    }

    // The events of one kind in the order they were told. An empty port means no filter, so events
    // that carry no port are found as well.
    QList<StationEvent> eventsOf(StationEvent::Kind kind, const QString& port = QString()) const
    {
        QList<StationEvent> found;
        for (const StationEvent& event : events) {
            if (event.kind == kind && (port.isEmpty() || event.port == port))
                found << event;
        }
        return found;
    }

    // "1 Failed, trying again", "2 Done": the attempts a port's ended events told, in order.
    QStringList endsOf(const QString& port) const
    {
        // The attempt number fills %1 first, then one call with two strings fills %2 and %3
        // together. Attempt 1 with outcome Failed and retrying set gives "1 Failed, trying again";
        // attempt 2 with outcome Done gives "2 Done". An ended event without an outcome reads
        // "(none)", which shows up in a failed comparison instead of reading an empty optional.
        QStringList ends;
        for (const StationEvent& event : eventsOf(StationEvent::Kind::UploadEnded, port))
            ends << QStringLiteral("%1 %2%3")
                        .arg(event.attempt)
                        .arg(event.outcome ? StationEvent::outcomeName(*event.outcome)
                                           : QStringLiteral("(none)"),
                             event.retrying ? QStringLiteral(", trying again") : QString());
        return ends;
    }

    // The attempt numbers of a port's started events, in order. An empty list means that no upload
    // was begun there, which is how the tests prove that a board is being held.
    QList<int> startsOf(const QString& port) const
    {
        QList<int> starts;
        for (const StationEvent& event : eventsOf(StationEvent::Kind::UploadStarted, port))
            starts << event.attempt;
        return starts;
    }

    // The names of all events so far, for tests that care about which kinds came, and in which
    // order, more than about their content.
    QStringList kinds() const
    {
        QStringList names;
        for (const StationEvent& event : events)
            names << StationEvent::kindName(event.kind);
        return names;
    }

    HeadlessStation station;
    QList<StationEvent> events;
    QStringList lines;
    std::optional<int> exitCode;
};

// Writes the image into the desk's scratch folder and returns options that name it. The file is
// closed when this function returns, so its bytes are on disk before a station reads it. With
// `once` true the run ends by itself after the boards present; with false it is station mode,
// which goes on until it is interrupted or can no longer work.
HeadlessOptions optionsFor(const StandInDesk& desk, bool once = true)
{
    const QString image = desk.home().scratchPath() + QStringLiteral("/blink.hex");
    QFile file(image);
    if (file.open(QIODevice::WriteOnly))
        file.write(smallestImage);
    HeadlessOptions options;
    options.imagePath = image;
    options.once = once;
    return options;
}

// Reads the record afresh at each call. A file that does not exist gives an empty list, so
// "nothing was recorded" is simply a size of 0. The empty piece after the last line feed is
// skipped and does not count as a line.
QStringList recordLines(const StandInDesk& desk)
{
    QFile file(desk.home().scratchPath() + QStringLiteral("/record/uploads.jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// One object for each line. A line that is not valid JSON becomes an empty object instead of being
// dropped, so the count still matches recordLines().
QList<QJsonObject> recordObjects(const StandInDesk& desk)
{
    QList<QJsonObject> objects;
    for (const QString& line : recordLines(desk))
        objects << QJsonDocument::fromJson(line.toUtf8()).object();
    return objects;
}

// "1 of 2 failed": each record line of a port, in order.
QStringList recordedAttempts(const StandInDesk& desk, const QString& port)
{
    // "attempts" is the number of tries the job was allowed, not how many it used: a board done at
    // its first try with one retry allowed reads "1 of 2 done".
    QStringList attempts;
    for (const QJsonObject& line : recordObjects(desk)) {
        if (line.value(QStringLiteral("port")).toString() == port)
            attempts << QStringLiteral("%1 of %2 %3")
                            .arg(line.value(QStringLiteral("attempt")).toInt())
                            .arg(line.value(QStringLiteral("attempts")).toInt())
                            .arg(line.value(QStringLiteral("outcome")).toString());
    }
    return attempts;
}

// 64 lower-case hex digits, the form in which both the events and the record lines carry the hash.
// The text lines show only the first 12 of them.
QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Every file under `folder`, hidden ones too, by its path.
QStringList filesUnder(const QString& folder)
{
    // The System filter brings in entries that are not regular files, such as pipes, so these are
    // listed too. Symbolic links to folders are not followed, since the iterator is not told to.
    QStringList files;
    QDirIterator found(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (found.hasNext())
        files << found.next();
    return files;
}

} // namespace

// Each test builds its own desk, and its Run after it, so the station is destroyed before the desk
// it works with. What the tests share is process-wide: the environment, the application version
// and the signal handlers.
class StationWithoutWindowTest : public QObject
{
    Q_OBJECT

    // Where settings of the user would go, for every test: QSettings reads the variable once, when it is
    // first used.
    QTemporaryDir m_configHome;
    // Optional so that the variable can be set in initTestCase() instead of while the object is
    // built. Declared after the folder, it is destroyed before the folder it names is removed.
    std::optional<ScopedEnvironmentVariable> m_configHomeVariable;

private Q_SLOTS:
    // QTest calls this once before the first test, so no station has run in this process by the
    // time the variable is set.
    void initTestCase()
    {
        m_configHomeVariable.emplace("XDG_CONFIG_HOME", QFile::encodeName(m_configHome.path()));
    }

    // Each row gives one event with its text, its JSON and whether it counts as a failure. Keys in
    // the expected JSON stand in alphabetical order because QJsonObject sorts them, so a new key
    // has to be put in at its sorted place.
    void eventLines_data()
    {
        QTest::addColumn<StationEvent>("event");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("json"); // without the time
        QTest::addColumn<bool>("failure");

        const auto made = [](StationEvent::Kind kind) {
            StationEvent event;
            event.kind = kind;
            // A local time, so its UTC offset depends on the machine, which is why the time is
            // left out of the JSON column. The 250 ms are there so that a spelling which drops the
            // milliseconds is noticed.
            event.time = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5, 250));
            return event;
        };
        StationEvent plugged = made(StationEvent::Kind::Plugged);
        plugged.port = acm0;
        plugged.serialNumber = QStringLiteral("SN7");
        QTest::newRow("plugged") << plugged << "Plugged in: /dev/ttyACM0 (serial number SN7)"
                                 << R"({"event":"plugged","port":"/dev/ttyACM0","serialNumber":"SN7"})"
                                 << false;
        // The text names the attempt from the second one on; a first attempt reads just "uploading
        // blink.hex", as the test of the changed image expects. The JSON carries the number here.
        StationEvent started = made(StationEvent::Kind::UploadStarted);
        started.port = acm1;
        started.image = QStringLiteral("blink.hex");
        started.attempt = 2;
        QTest::newRow("second attempt")
            << started << "/dev/ttyACM1: uploading blink.hex (attempt 2)"
            << R"({"attempt":2,"event":"started","image":"blink.hex","port":"/dev/ttyACM1"})" << false;
        // 12345 ms shows both spellings of a duration: one decimal in the text, "12.3 s", and the
        // full 12.345 seconds in the JSON. Several rows below are copies of this event with a
        // field or two changed.
        StationEvent failed = made(StationEvent::Kind::UploadEnded);
        failed.port = acm0;
        failed.outcome = UploadOutcome::Failed;
        failed.reason = QStringLiteral("the board did not answer");
        failed.attempt = 1;
        failed.durationMs = 12345;
        QTest::newRow("failed")
            << failed << "/dev/ttyACM0: Failed after 12.3 s: the board did not answer"
            << R"({"attempt":1,"event":"ended","port":"/dev/ttyACM0","reason":"the board did not answer","result":"Failed","seconds":12.345})"
            << true;
        // An attempt that will be repeated still counts as a failure by isFailure(). Only the
        // text's ending and the "retrying" key tell it from a final one, and that key is missing
        // when the flag is not set.
        StationEvent retried = failed;
        retried.retrying = true;
        QTest::newRow("failed, tried again")
            << retried << "/dev/ttyACM0: Failed after 12.3 s: the board did not answer; trying again"
            << R"({"attempt":1,"event":"ended","port":"/dev/ttyACM0","reason":"the board did not answer","result":"Failed","retrying":true,"seconds":12.345})"
            << true;
        // The text shortens the hash to its first 12 digits, 3f2a1b0c9d8e, while the JSON keeps
        // all 64.
        StationEvent confirmed = made(StationEvent::Kind::ImageConfirmed);
        confirmed.image = QStringLiteral("blink.hex");
        confirmed.sizeBytes = 26;
        confirmed.sha256 = QStringLiteral("3f2a1b0c9d8e7777777777777777777777777777777777777777777777777777");
        QTest::newRow("changed image used")
            << confirmed << "Using the changed image blink.hex: 26 bytes, SHA-256 3f2a1b0c9d8e"
            << R"({"bytes":26,"event":"confirmed","image":"blink.hex","sha256":"3f2a1b0c9d8e7777777777777777777777777777777777777777777777777777"})"
            << false;
        // Port, attempt and duration come from the failed event. The reason has to be cleared, and
        // with it the colon in the text and the "reason" key in the JSON go away.
        StationEvent done = failed;
        done.outcome = UploadOutcome::Done;
        done.reason.clear();
        QTest::newRow("done")
            << done << "/dev/ttyACM0: Done after 12.3 s"
            << R"({"attempt":1,"event":"ended","port":"/dev/ttyACM0","result":"Done","seconds":12.345})"
            << false;
        // The number given to the board by the upload has its own key, "flashedSerial", apart from
        // the "serialNumber" a plugged event carries, though the text calls both "serial number".
        StationEvent numbered = done;
        numbered.flashedSerial = QStringLiteral("VT-00000042");
        QTest::newRow("done with a serial number")
            << numbered << "/dev/ttyACM0: Done after 12.3 s (serial number VT-00000042)"
            << R"({"attempt":1,"event":"ended","flashedSerial":"VT-00000042","port":"/dev/ttyACM0","result":"Done","seconds":12.345})"
            << false;
        // A cancelled upload counts as a failure too, even with no reason to tell.
        StationEvent cancelled = done;
        cancelled.outcome = UploadOutcome::Cancelled;
        QTest::newRow("cancelled")
            << cancelled << "/dev/ttyACM0: Cancelled after 12.3 s"
            << R"({"attempt":1,"event":"ended","port":"/dev/ttyACM0","result":"Cancelled","seconds":12.345})"
            << true;
        // The outcome's name is two words, "Timed out", and it is used unchanged as the JSON's
        // "result".
        StationEvent timedOut = failed;
        timedOut.outcome = UploadOutcome::TimedOut;
        timedOut.reason = QStringLiteral("arduino-cli printed nothing for 30 s");
        QTest::newRow("timed out")
            << timedOut << "/dev/ttyACM0: Timed out after 12.3 s: arduino-cli printed nothing for 30 s"
            << R"({"attempt":1,"event":"ended","port":"/dev/ttyACM0","reason":"arduino-cli printed nothing for 30 s","result":"Timed out","seconds":12.345})"
            << true;
        // With `once` set the text speaks of the boards present. The hash is told in the JSON
        // alone; the text leaves it out.
        StationEvent ready = made(StationEvent::Kind::Ready);
        ready.image = QStringLiteral("blink.hex");
        ready.once = true;
        ready.sha256 = confirmed.sha256;
        QTest::newRow("ready, with the image's SHA-256")
            << ready << "Uploading blink.hex to the boards present"
            << R"({"event":"ready","image":"blink.hex","once":true,"sha256":"3f2a1b0c9d8e7777777777777777777777777777777777777777777777777777"})"
            << false;
        // The same event in station mode and started by a job. The text joins the flags given
        // beside the job with commas, while the JSON keeps them as an array, so a flag that
        // contains a comma can still be told apart there.
        StationEvent byJob = ready;
        byJob.once = false;
        byJob.jobName = QStringLiteral("Line 2");
        byJob.jobSha256 = QStringLiteral("ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12");
        byJob.givenBesideJob = QStringList{"--retries 2", "--station-name bench-3"};
        QTest::newRow("ready, by a job with flags beside it")
            << byJob
            << "Station ready: every board plugged in from now on gets blink.hex, by the job \"Line 2\" (job "
               "file "
               "SHA-256 ab12cd34ef56); given beside the job: --retries 2, --station-name bench-3"
            << R"({"event":"ready","givenBesideJob":["--retries 2","--station-name bench-3"],"image":"blink.hex","job":"Line 2","jobSha256":"ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12","once":false,"sha256":"3f2a1b0c9d8e7777777777777777777777777777777777777777777777777777"})"
            << false;
        // Unlike the ready text, this one shows two shortened hashes, the job file's and the
        // image's. The retries are a number in the JSON, not text.
        StationEvent taken = made(StationEvent::Kind::JobTaken);
        taken.jobName = byJob.jobName;
        taken.jobSha256 = byJob.jobSha256;
        taken.image = QStringLiteral("blink.hex");
        taken.sha256 = confirmed.sha256;
        taken.retries = 2;
        taken.recordFolder = QStringLiteral("/srv/record");
        taken.givenBesideJob = QStringList{"--retries 2"};
        QTest::newRow("a job taken, the first line")
            << taken
            << "Job \"Line 2\" (job file SHA-256 ab12cd34ef56): blink.hex (SHA-256 3f2a1b0c9d8e), retries 2, record "
               "in /srv/record; given beside the job: --retries 2"
            << R"({"event":"job","givenBesideJob":["--retries 2"],"image":"blink.hex","job":"Line 2","jobSha256":"ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12","recordFolder":"/srv/record","retries":2,"sha256":"3f2a1b0c9d8e7777777777777777777777777777777777777777777777777777"})"
            << false;
        // `failed` is never set here and is still told as 0, in both forms. The summary itself is
        // no failure, even with a cancelled upload in it.
        StationEvent summary = made(StationEvent::Kind::Summary);
        summary.done = 3;
        summary.cancelled = 1;
        QTest::newRow("summary") << summary << "Uploads: 3 done, 0 failed, 1 cancelled"
                                 << R"({"cancelled":1,"done":3,"event":"summary","failed":0})" << false;
    }

    // Checks an event in three parts: the text and the failure flag directly, the time by spelling
    // it out anew, and the rest of the JSON against the table.
    void eventLines()
    {
        QFETCH(StationEvent, event);
        QFETCH(QString, text);
        QFETCH(QString, json);
        QFETCH(bool, failure);
        QCOMPARE(event.textLine(), text);
        QCOMPARE(event.isFailure(), failure);
        const QByteArray line = event.jsonLine();
        // Events go out one to a line, so a line feed inside the JSON would cut one in two for
        // whoever reads them line by line.
        QVERIFY(!line.contains('\n'));
        QJsonObject object = QJsonDocument::fromJson(line).object();
        // take() removes the time from the object while reading it, which leaves just the keys the
        // table's JSON column lists.
        const QString time = object.take(QStringLiteral("time")).toString();
        // As the record spells a time: its offset from UTC always written out.
        const int offset = event.time.offsetFromUtc();
        // The expected offset is worked out from seconds. For -12600 the sign is '-', 12600 / 3600
        // gives 3, and 12600 % 3600 / 60 gives 30, so with two digits each it reads "-03:30". The
        // sign is taken apart from the size because dividing a negative number would put a minus
        // into the minutes as well.
        QCOMPARE(time, event.time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) +
                           QStringLiteral("%1%2:%3")
                               .arg(QString(offset < 0 ? u'-' : u'+'))
                               .arg(std::abs(offset) / 3600, 2, 10, QChar(u'0'))
                               .arg(std::abs(offset) % 3600 / 60, 2, 10, QChar(u'0')));
        // The spelled time must also read back as the same moment, milliseconds included.
        QCOMPARE(QDateTime::fromString(time, Qt::ISODateWithMs), event.time);
        // West of UTC by a half hour too, and never "Z" for UTC.
        StationEvent west = event;
        // Three hours and a half west, or -12600 seconds. An offset with minutes catches a
        // spelling that only gets whole hours right.
        west.time = event.time.toTimeZone(QTimeZone(-(3 * 3600 + 1800)));
        QVERIFY(
            QJsonDocument::fromJson(west.jsonLine()).object().value(u"time").toString().endsWith(u"-03:30"));
        StationEvent utc = event;
        // Qt's own ISO spelling of a UTC time ends in "Z", so a plain toString() with an ISO
        // format would fail this check.
        utc.time = event.time.toUTC();
        QVERIFY(QJsonDocument::fromJson(utc.jsonLine())
                    .object()
                    .value(u"time")
                    .toString()
                    .endsWith(u".250+00:00"));
        // Compact output has no spaces and sorted keys, so comparing text with text is enough and
        // shows an extra key as well as a missing one.
        QCOMPARE(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)), json);
    }

    // With nothing plugged in, a run of once has done no work, and that is an error for whoever
    // started it: the exit code is SomeFailed even though the summary counts 0 failed.
    void onceWithNoBoardFails()
    {
        const StandInDesk desk;
        Run run(desk, optionsFor(desk));
        run.station.start();
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
        QCOMPARE(*run.exitCode, int(HeadlessStation::SomeFailed));
        // The first line is left out of the comparison. The two after it must be all that follows.
        QCOMPARE(run.lines.mid(1), (QStringList{"No USB serial board is plugged in",
                                                "Uploads: 0 done, 0 failed, 0 cancelled"}));
    }

    // The reasons hold %1 for the record's folder, known only once the desk exists. Where %1
    // stands twice, as in the pipe's row, a single arg() fills both places.
    void aRecordThatCannotBeWrittenFailsTheRun_data()
    {
        QTest::addColumn<QString>("blocker"); // what stands where the record should go
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file where its folder should be")
            << "file"
            << "Could not create the folder of the upload record %1. The line is kept and written again "
               "once the record can take it.";
        QTest::newRow("a pipe where the record should be")
            << "fifo"
            << "Could not open the upload record %1/uploads.jsonl: %1/uploads.jsonl is a pipe, not a "
               "regular file. The line is kept and written again once the record can take it.";
    }

    // The record is what a run leaves: an upload it lost fails the run, said before the summary, and the
    // run ends (a pipe is never waited on).
    void aRecordThatCannotBeWrittenFailsTheRun()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, reason);
        const StandInDesk desk;
        desk.setUpload("echo 'avrdude done.  Thank you.' >&2");
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        const QString folder = desk.home().scratchPath() + QStringLiteral("/record");
        if (blocker == u"file") {
            // A regular file at the folder's path means that the folder cannot be created.
            replaceFile(folder, "not a folder");
        } else {
            QVERIFY(QDir().mkpath(folder));
            // Opening a pipe normally blocks until the other end is opened, and nothing here ever
            // opens it. A station that opened it the plain way would hang in this test instead of
            // ending.
            QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/uploads.jsonl")).constData(), 0644),
                     0);
        }
        Run run(desk, optionsFor(desk));
        run.station.start();
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
        // The upload itself is Done and is counted as done; the exit code alone turns the run into
        // a failed one.
        QCOMPARE(*run.exitCode, int(HeadlessStation::SomeFailed));
        QCOMPARE(run.endsOf(acm0), QStringList{"1 Done"});
        QCOMPARE(run.lines.mid(run.lines.size() - 2),
                 (QStringList{"This upload could not be added to the upload record. " + reason.arg(folder),
                              "Uploads: 1 done, 0 failed, 0 cancelled"}));
        // The problem stands just before the summary, at the same index as its text in lines.
        QVERIFY(run.events.at(run.events.size() - 2).isFailure());
    }

    // With --fleet, --once sends its own line and those earlier runs left before it ends, and says so.
    void onceSendsTheRecordToTheFleetStoreBeforeItEnds()
    {
        QString why;
        const auto database = TestDatabase::create(&why);
        // Without a database the test stops here and prints why it could not be made.
        QVERIFY2(database, qPrintable(why));
        const StandInDesk desk;
        // A failing upload, to show that failures are sent to the store as well: the last row's
        // outcome has to read "failed".
        desk.setUpload(linkTimeout);
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        UploadRecord earlier;
        earlier.time = QDateTime::currentDateTime();
        earlier.outcome = UploadOutcome::Done;
        earlier.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        UploadRecord second = earlier;
        // A copy that differs from the first in its id alone, so the two stand for two uploads and
        // not for one written twice.
        second.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Written to the station's own record folder before it starts, as an earlier run would
        // have left them.
        QVERIFY(!UploadRecordLog(desk.home().scratchPath() + QStringLiteral("/record")).appendRecords({earlier, second}).error);
        HeadlessOptions options = optionsFor(desk);
        options.fleetStore = FleetStoreSettings{database->uri(), QStringLiteral("line-2-a")};
        Run run(desk, options);
        run.station.start();
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
        // The fleet line comes right before the summary, which stays the last thing a run tells.
        QCOMPARE(run.kinds().mid(run.kinds().size() - 2), (QStringList{QStringLiteral("fleet"), QStringLiteral("summary")}));
        QCOMPARE(run.eventsOf(StationEvent::Kind::FleetStore).first().textLine(),
                 QStringLiteral("Fleet store: all 3 records sent"));
        // The two earlier lines take the sequence numbers 1 and 2 and this run's upload takes 3,
        // so in this order it is the row at index 2.
        const QList<QVariantList> rows = database->rows(
            QStringLiteral("SELECT station, sequence, outcome, port FROM uploads ORDER BY sequence"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(2), (QVariantList{QStringLiteral("line-2-a"), qint64(3), QStringLiteral("failed"), acm0}));
    }

    // What a line tells beyond the upload itself: why it failed, which station wrote it, with which version
    // of this application, and the image's whole path.
    void aRecordLineSaysWhyWhereAndWhat()
    {
        const StandInDesk desk;
        desk.setUpload(linkTimeout);
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        HeadlessOptions options = optionsFor(desk);
        options.stationName = QStringLiteral("Line 3, left");
        const QString version = QCoreApplication::applicationVersion();
        // The version is a setting of the whole process, so the old one is kept and put back
        // further down. "9.8.7" is only a value that is easy to recognise in the record.
        QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
        Run run(desk, options);
        run.station.start();
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
        // Put back before the record is looked at, because a failing comparison returns from the
        // test at once.
        QCoreApplication::setApplicationVersion(version);
        const QList<QJsonObject> lines = recordObjects(desk);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).value(u"outcome").toString(), QStringLiteral("failed"));
        // The tool printed "avrdude: stk500v2_getsync(): timeout communicating"; the reason is
        // that line without the name of the program in front.
        QCOMPARE(lines.at(0).value(u"reason").toString(),
                 QStringLiteral("stk500v2_getsync(): timeout communicating"));
        QCOMPARE(lines.at(0).value(u"station").toString(), QStringLiteral("Line 3, left"));
        QCOMPARE(lines.at(0).value(u"appVersion").toString(), QStringLiteral("9.8.7"));
        QCOMPARE(lines.at(0).value(u"imagePath").toString(), options.imagePath);
        // The ready event names the image's SHA-256, as the record's lines do.
        const QList<StationEvent> ready = run.eventsOf(StationEvent::Kind::Ready);
        QCOMPARE(ready.size(), 1);
        // Compared with a hash worked out here from the bytes optionsFor() wrote, so the event and
        // the record cannot simply agree on a wrong value.
        QCOMPARE(ready.at(0).sha256, sha256Of(smallestImage));
        QCOMPARE(lines.at(0).value(u"sha256").toString(), ready.at(0).sha256);
    }

    // A record whose last line lost its line feed (a crash, a copy) gets one before the run's line, and
    // the run says where the fragment is.
    void aRecordEndingInPartOfALineIsMendedAndSaid()
    {
        const StandInDesk desk;
        desk.setUpload("echo 'avrdude done.  Thank you.' >&2");
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        const QString record = desk.home().scratchPath() + QStringLiteral("/record/uploads.jsonl");
        // The message tells the length of this fragment: {"time":" is 9 bytes and 2027-01-02T03:04
        // is 16, which makes the 25 expected below. A change to the text changes that number.
        replaceFile(record, "{\"time\":\"2027-01-02T03:04");
        Run run(desk, optionsFor(desk));
        run.station.start();
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
        // Mending the record is told but is no failure: the run still ends with AllDone.
        QCOMPARE(*run.exitCode, int(HeadlessStation::AllDone));
        QVERIFY2(run.lines.contains(
                     "The upload record " + record +
                     " ended in part of a line (line 1, 25 bytes: a write cut short or a copy); a line "
                     "feed was put after it so the lines after it read."),
                 qPrintable(run.lines.join(u'\n')));
        const QStringList lines = recordLines(desk);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QStringLiteral("{\"time\":\"2027-01-02T03:04"));
        QVERIFY(UploadRecord::fromJsonLine(lines.at(1).toUtf8()).has_value());
    }

    // One of two ports asked for by name has no board. The other is still uploaded to, and the
    // missing one counts as failed.
    void aPortAskedForThatIsAbsentFailsTheRun()
    {
        const StandInDesk desk;
        desk.setUpload("echo done >&2");
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        HeadlessOptions options = optionsFor(desk);
        options.ports = {acm0, acm1};
        Run run(desk, options);
        run.station.start();
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
        QCOMPARE(*run.exitCode, int(HeadlessStation::SomeFailed));
        QVERIFY2(run.lines.contains(QStringLiteral("No board is plugged in at /dev/ttyACM1")),
                 qPrintable(run.lines.join(u'\n')));
        QCOMPARE(run.lines.last(), QStringLiteral("Uploads: 1 done, 1 failed, 0 cancelled"));
        // One line for two counted ports: a port without a board had no upload, so there is
        // nothing to record for it.
        QCOMPARE(recordLines(desk).size(), 1);
    }

    // A job with n retries has n + 1 attempts, and that total is the second number in each
    // recorded line. The rows cover a failure worth repeating and failures that would only come
    // back.
    void retriesAreTheJobsOwn_data()
    {
        QTest::addColumn<int>("retries");
        QTest::addColumn<QString>("upload");
        QTest::addColumn<QStringList>("ends");     // acm0's ended events
        QTest::addColumn<QStringList>("recorded"); // acm0's record lines
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("summary");

        // The first try finds no mark file for the port, makes one and fails; the second finds it
        // and leaves with status 0. The failed attempt is recorded but does not count in the
        // summary.
        QTest::newRow("a link time-out, then through")
            << 1 << linkTimeoutOnce << QStringList{"1 Failed, trying again", "2 Done"}
            << QStringList{"1 of 2 failed", "2 of 2 done"} << int(HeadlessStation::AllDone)
            << "Uploads: 1 done, 0 failed, 0 cancelled";
        // Two retries give three ended events and three record lines, yet the summary says 1
        // failed, because it counts boards and not attempts.
        QTest::newRow("a link time-out every time: every attempt, one failure")
            << 2 << linkTimeout << QStringList{"1 Failed, trying again", "2 Failed, trying again", "3 Failed"}
            << QStringList{"1 of 3 failed", "2 of 3 failed", "3 of 3 failed"}
            << int(HeadlessStation::SomeFailed) << "Uploads: 0 done, 1 failed, 0 cancelled";
        // The same script as in the first row. It would go through on a second try, so a single
        // failed attempt proves that there was none.
        QTest::newRow("no retries: the time-out stands")
            << 0 << linkTimeoutOnce << QStringList{"1 Failed"} << QStringList{"1 of 1 failed"}
            << int(HeadlessStation::SomeFailed) << "Uploads: 0 done, 1 failed, 0 cancelled";
        // Three retries are allowed, but a tool that cannot run on this machine fails the same way
        // each time. The record still says "1 of 4", the number allowed.
        QTest::newRow("avrdude built for another processor: tried once")
            << 3
            << "echo 'Error during Upload: fork/exec /home/op/.arduino15/avrdude: bad CPU type in "
               "executable' >&2; exit 1"
            << QStringList{"1 Failed"} << QStringList{"1 of 4 failed"} << int(HeadlessStation::SomeFailed)
            << "Uploads: 0 done, 1 failed, 0 cancelled";
        // The backslashes are for the shell: they print quotation marks around the port while
        // "$port" is still filled in, so the message names the real device.
        QTest::newRow("a port that went away: tried once")
            << 3
            << "echo \"avrdude: ser_open(): can't open device \\\"$port\\\": No such file or directory\" "
               ">&2; exit 1"
            << QStringList{"1 Failed"} << QStringList{"1 of 4 failed"} << int(HeadlessStation::SomeFailed)
            << "Uploads: 0 done, 1 failed, 0 cancelled";
    }

    // The job tries its board again itself, as in the window: one job, one started and one ended event
    // per attempt, a record line per attempt, and the board counted once by how its last attempt went.
    void retriesAreTheJobsOwn()
    {
        QFETCH(int, retries);
        QFETCH(QString, upload);
        QFETCH(QStringList, ends);
        QFETCH(QStringList, recorded);
        QFETCH(int, exitCode);
        QFETCH(QString, summary);
        const StandInDesk desk;
        desk.setUpload(upload);
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        HeadlessOptions options = optionsFor(desk);
        options.retries = retries;
        Run run(desk, options);
        run.station.start();
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);

        QCOMPARE(*run.exitCode, exitCode);
        QCOMPARE(run.endsOf(acm0), ends);
        // The expected starts follow from the expected ends: three ended events need the started
        // attempts 1, 2 and 3, with none missing and none begun twice.
        QList<int> starts;
        for (int attempt = 1; attempt <= ends.size(); ++attempt)
            starts << attempt;
        QCOMPARE(run.startsOf(acm0), starts);
        QCOMPARE(recordedAttempts(desk, acm0), recorded);
        QCOMPARE(run.lines.last(), summary);
        // However many attempts there were, the station holds a single job, and all attempts are
        // in that job's transcript.
        const QList<UploadJob*>& jobs = run.station.station().jobs().jobs();
        QCOMPARE(jobs.size(), 1);
        const QString transcript = jobs.first()->transcript().consoleOutput();
        // The headings are there only when a retry was possible. With 2 retries the transcript
        // must contain "=== Attempt 1 of 3 ==="; with 0 retries it must not contain "=== Attempt 1
        // of 1 ===". Comparing contains() with (retries > 0) checks both cases in one go.
        for (int attempt = 1; attempt <= ends.size(); ++attempt)
            QVERIFY2(transcript.contains(
                         QStringLiteral("=== Attempt %1 of %2 ===").arg(attempt).arg(retries + 1)) ==
                         (retries > 0),
                     qPrintable(transcript));
    }

    // Two boards in one run go their own ways: a failure on one port neither stops nor repeats the
    // other.
    void oneBoardTriedAgainWhileAnotherIsDone()
    {
        const StandInDesk desk;
        // The script succeeds for ttyACM1 and leaves early; on any other port it falls through to
        // the time-out.
        desk.setUpload("if [ \"$port\" = /dev/ttyACM1 ]; then echo 'avrdude done.  Thank you.' >&2; exit 0; "
                       "fi\n" +
                       linkTimeout);
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        desk.send(StandInDesk::megaAdded(acm1, "SN1"));
        HeadlessOptions options = optionsFor(desk);
        options.retries = 1;
        Run run(desk, options);
        run.station.start();
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
        // The run waits for the board still being tried, and counts each board once.
        QCOMPARE(*run.exitCode, int(HeadlessStation::SomeFailed));
        QCOMPARE(run.endsOf(acm0), (QStringList{"1 Failed, trying again", "2 Failed"}));
        QCOMPARE(run.endsOf(acm1), QStringList{"1 Done"});
        QCOMPARE(recordedAttempts(desk, acm1), QStringList{"1 of 2 done"});
        QCOMPARE(run.lines.last(), QStringLiteral("Uploads: 1 done, 1 failed, 0 cancelled"));
    }

    // Interrupts the station between two attempts, when no upload process is running and only the
    // wait for the next try is left to cancel.
    void anInterruptWhileARetryWaitsCancelsIt()
    {
        const StandInDesk desk;
        desk.setUpload(linkTimeout);
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        HeadlessOptions options = optionsFor(desk);
        options.retries = 2;
        // A minute is longer than every wait in this test, so the second attempt cannot begin by
        // itself before the interrupt comes.
        Run run(desk, options, std::chrono::seconds(60));
        run.station.start();
        QTRY_COMPARE_WITH_TIMEOUT(run.endsOf(acm0), QStringList{"1 Failed, trying again"}, waitMs);
        run.station.interrupt(SIGINT);
        // At once, not after the retry's wait.
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), 5000);
        // 128 plus the signal's number, as shells report it: SIGINT is 2, which gives 130.
        QCOMPARE(*run.exitCode, 130);
        QCOMPARE(run.startsOf(acm0), QList<int>{1});
        QCOMPARE(run.endsOf(acm0), QStringList{"1 Failed, trying again"});
        // The cancelled retry never began, so it leaves no started event, no ended event and no
        // record line. Only the summary shows it, counting the board as cancelled although its one
        // attempt failed.
        QCOMPARE(recordedAttempts(desk, acm0), QStringList{"1 of 3 failed"});
        QCOMPARE(run.lines.last(), QStringLiteral("Uploads: 0 done, 0 failed, 1 cancelled"));
    }

    // A board is told as plugged in before the upload it gets, and as pulled out before that upload's end.
    void aBoardComesAndGoesBeforeItsUpload()
    {
        const StandInDesk desk;
        // The mark file tells the test that the upload is really running. The sleep would go on
        // for 1000 seconds, so an end within the time limit comes from the board's removal and not
        // from the script.
        desk.setUpload("touch \"$HOME/uploading\"; exec sleep 1000");
        Run run(desk, optionsFor(desk, false));
        run.station.start();
        QTRY_COMPARE_WITH_TIMEOUT(run.eventsOf(StationEvent::Kind::Ready).size(), 1, waitMs);
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        // Pulling the board out before this point could hit a moment when no upload has begun, and
        // the order checked below would then be a different one.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(desk.home().path() + QStringLiteral("/uploading")), waitMs);
        desk.send(StandInDesk::removed(acm0));
        QTRY_COMPARE_WITH_TIMEOUT(run.endsOf(acm0), QStringList{"1 Failed"}, waitMs);
        QStringList told;
        for (const StationEvent& event : run.events) {
            if (event.port == acm0)
                told << StationEvent::kindName(event.kind);
        }
        QCOMPARE(told, (QStringList{"plugged", "started", "unplugged", "ended"}));
        // Station mode does not end by itself after an upload, so the test ends it and waits until
        // it is over before the desk goes away.
        run.station.interrupt(SIGINT);
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
    }

    // Without its board watch station mode would wait for boards it cannot see: it says why and ends.
    void aWatchThatDiesEndsStationMode()
    {
        const StandInDesk desk;
        Run run(desk, optionsFor(desk, false));
        run.station.start();
        QTRY_COMPARE_WITH_TIMEOUT(run.eventsOf(StationEvent::Kind::Ready).size(), 1, waitMs);
        // The process ids are looked at only once there are some; with an empty list the loop
        // below would kill nothing and the test would wait in vain.
        QTRY_VERIFY_WITH_TIMEOUT(!desk.watchPids().isEmpty(), waitMs);
        for (const pid_t watch : desk.watchPids())
            QCOMPARE(::kill(watch, SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
        QCOMPARE(*run.exitCode, int(HeadlessStation::SomeFailed));
        // SIGKILL is signal 9, which the message names. No upload is under way, so the summary
        // follows at once with nothing but zeros.
        QCOMPARE(run.lines.mid(run.lines.size() - 2),
                 (QStringList{"arduino-cli board list --watch was ended by signal 9: the station cannot see "
                              "boards plugged in any more, so it ends once the uploads under way are over.",
                              "Uploads: 0 done, 0 failed, 0 cancelled"}));
    }

    // Both ways lead to useChangedImage(): one through a real signal and the SignalNotifier, the
    // other by calling it. If only the first row fails, the fault lies in the signal's way there.
    void aChangedImageIsUsedWithoutRestarting_data()
    {
        QTest::addColumn<bool>("bySignal"); // SIGUSR1 to this process, as kill -USR1 sends it
        QTest::newRow("SIGUSR1") << true;
        QTest::newRow("the station asked directly") << false;
    }

    // A build rewrites the image during station mode: a board plugged in after that waits, the line says
    // how to go on, and SIGUSR1 takes the new image, which the held board then gets.
    void aChangedImageIsUsedWithoutRestarting()
    {
        QFETCH(bool, bySignal);
        const StandInDesk desk;
        const HeadlessOptions options = optionsFor(desk, false);
        Run run(desk, options);
        // Without a handler, SIGUSR1 ends the process, and the whole test run with it. The
        // notifier turns it into a Qt signal, so it has to be listening before kill() is called.
        SignalNotifier processSignals;
        QVERIFY(processSignals.isListening());
        QObject::connect(&processSignals, &SignalNotifier::userSignalled, &run.station,
                         &HeadlessStation::useChangedImage);
        run.station.start();
        QTRY_COMPARE_WITH_TIMEOUT(run.eventsOf(StationEvent::Kind::Ready).size(), 1, waitMs);
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        QTRY_COMPARE_WITH_TIMEOUT(run.endsOf(acm0), QStringList{"1 Done"}, waitMs);

        // A valid image that differs from the first. In its data line the bytes 01 00 00 00 01 add
        // up to 02, and the checksum that brings the sum to 00 is FE. With 14 bytes for the first
        // line and 12 for the second, line feeds included, it is the 26 bytes told below.
        const QByteArray rebuilt(":0100000001FE\n:00000001FF\n");
        replaceFile(options.imagePath, rebuilt);
        // arg() belongs to the literal alone and is applied before the path is put in front, so a
        // percent sign in the path would not be taken for a placeholder.
        const QString told =
            options.imagePath +
            QStringLiteral(
                " changed on disk; boards plugged in from now on wait until the changed image is used: "
                "send SIGUSR1 (kill -USR1 %1) to use it.")
                .arg(QCoreApplication::applicationPid());
        // The board must be plugged in after the station has noticed the change. Before that, it
        // would not yet be a board that came after the change.
        QTRY_VERIFY2_WITH_TIMEOUT(run.lines.contains(told), qPrintable(run.lines.join(u'\n')), waitMs);
        desk.send(StandInDesk::megaAdded(acm1, "SN1"));
        QTRY_COMPARE_WITH_TIMEOUT(run.station.station().boardsHeldForImage().size(), 1, waitMs);
        // Gives an upload that should not begin the time to show itself; a check made right away
        // would pass even if the station were about to start one.
        QTest::qWait(500);
        QVERIFY(run.startsOf(acm1).isEmpty());
        QCOMPARE(recordLines(desk).size(), 1);

        // The signal comes back through the event loop, the direct call does not. The wait that
        // follows serves both.
        if (bySignal)
            QCOMPARE(::kill(::getpid(), SIGUSR1), 0);
        else
            run.station.useChangedImage();
        QTRY_COMPARE_WITH_TIMEOUT(run.endsOf(acm1), QStringList{"1 Done"}, waitMs);
        const QList<StationEvent> confirmed = run.eventsOf(StationEvent::Kind::ImageConfirmed);
        // Exactly one confirmation, with the hash and size of the bytes now on disk and not those
        // of the image the station started with.
        QCOMPARE(confirmed.size(), 1);
        QCOMPARE(confirmed.first().sha256, sha256Of(rebuilt));
        QCOMPARE(confirmed.first().sizeBytes, rebuilt.size());
        QCOMPARE(confirmed.first().textLine(),
                 "Using the changed image blink.hex: 26 bytes, SHA-256 " + sha256Of(rebuilt).left(12));
        // Told before the held board starts.
        QVERIFY(run.lines.indexOf(confirmed.first().textLine()) <
                run.lines.indexOf(QStringLiteral("/dev/ttyACM1: uploading blink.hex")));
        const QList<QJsonObject> written = recordObjects(desk);
        QCOMPARE(written.size(), 2);
        QCOMPARE(written.at(1).value(QStringLiteral("port")).toString(), acm1);
        // The record names the image that was really flashed, so the two lines of this run carry
        // different hashes.
        QCOMPARE(written.at(1).value(QStringLiteral("sha256")).toString(), sha256Of(rebuilt));

        run.station.interrupt(SIGINT);
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
        QCOMPARE(*run.exitCode, 130);
        QCOMPARE(run.lines.last(), QStringLiteral("Uploads: 2 done, 0 failed, 0 cancelled"));
    }

    // A refusal that begins with a space is the rest of a sentence whose start, "SIGUSR1: " and
    // the image's path, is put in front by the test. The other one is complete as it stands.
    void nothingUsableToUse_data()
    {
        QTest::addColumn<QByteArray>("rewritten"); // empty: the image is left as it is
        QTest::addColumn<QString>("changeTold");   // the problem line when the change is seen
        QTest::addColumn<QString>("refusal");      // the problem line for SIGUSR1
        QTest::newRow("nothing changed") << QByteArray() << QString()
                                         << " has not changed since the station took it; there is no changed "
                                            "image to use.";
        QTest::newRow("a change that cannot be uploaded")
            << QByteArray(":0100000001FF\n:00000001FF\n")
            << " changed on disk and cannot be uploaded as it is now: line 1: checksum mismatch. Boards "
               "plugged "
               "in from now on wait until it is rewritten and used: send SIGUSR1 (kill -USR1 %1) to use it."
            << "SIGUSR1: the changed image cannot be uploaded: line 1: checksum mismatch. Station mode "
               "cannot "
               "flash any more, so the station ends once the uploads under way are over.";
    }

    // SIGUSR1 with no changed image to use, or one that cannot be uploaded, says so and flashes nothing; a
    // change asked for that cannot be uploaded leaves station mode nothing to flash, and the station ends.
    void nothingUsableToUse()
    {
        QFETCH(QByteArray, rewritten);
        QFETCH(QString, changeTold);
        QFETCH(QString, refusal);
        const StandInDesk desk;
        const HeadlessOptions options = optionsFor(desk, false);
        Run run(desk, options);
        run.station.start();
        QTRY_COMPARE_WITH_TIMEOUT(run.eventsOf(StationEvent::Kind::Ready).size(), 1, waitMs);
        // Only the row that rewrites the image has a change to be noticed, and only there is a
        // board plugged in, to be held until the image can be used.
        if (!rewritten.isEmpty()) {
            replaceFile(options.imagePath, rewritten);
            const QString told = options.imagePath + changeTold.arg(QCoreApplication::applicationPid());
            QTRY_VERIFY2_WITH_TIMEOUT(run.lines.contains(told), qPrintable(run.lines.join(u'\n')), waitMs);
            desk.send(StandInDesk::megaAdded(acm0, "SN0"));
            QTRY_COMPARE_WITH_TIMEOUT(run.station.station().boardsHeldForImage().size(), 1, waitMs);
        }
        // Called directly, so the refusal must already be told when the call returns; the check
        // below does not wait for it.
        run.station.useChangedImage();
        const QString expected =
            refusal.startsWith(u' ') ? "SIGUSR1: " + options.imagePath + refusal : refusal;
        QCOMPARE(run.eventsOf(StationEvent::Kind::Problem).last().textLine(), expected);
        QVERIFY(run.eventsOf(StationEvent::Kind::Problem).last().isFailure());
        // Time for the station to end, or for an upload to begin that should not.
        QTest::qWait(500);
        // With nothing changed, the old image is still good and the station goes on, so there is
        // no exit code. With an image that cannot be uploaded it has nothing left to flash and
        // ends with SomeFailed.
        QCOMPARE(run.exitCode,
                 rewritten.isEmpty() ? std::nullopt : std::optional<int>(HeadlessStation::SomeFailed));
        QVERIFY(run.eventsOf(StationEvent::Kind::ImageConfirmed).isEmpty());
        QVERIFY(run.eventsOf(StationEvent::Kind::UploadStarted).isEmpty());
        // Ending, the station holds no board for an image it will never have.
        QCOMPARE(run.station.station().boardsHeldForImage().size(), 0);
        QCOMPARE(recordLines(desk).size(), 0);
    }

    // A missing core has an exit code of its own, ToolMissing, so that whoever started the run can
    // tell it from a board that failed.
    void aMissingCoreEndsTheRunWithItsOwnCode()
    {
        const StandInDesk desk;
        // The run of quotation marks closes the shell's quoted text, adds one single quote and
        // opens it again, so the tool prints 'arduino:avr' in single quotes.
        desk.setUpload(
            "echo 'Error during Upload: Platform '\"'\"'arduino:avr'\"'\"' not found: platform not "
            "installed' >&2; exit 1");
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        HeadlessOptions options = optionsFor(desk);
        // Retries are allowed on purpose: the single record line below shows that they were not
        // used.
        options.retries = 3;
        Run run(desk, options);
        run.station.start();
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
        QCOMPARE(*run.exitCode, int(HeadlessStation::ToolMissing));
        // Never tried again: no retry installs a core.
        QCOMPARE(recordLines(desk).size(), 1);
        QVERIFY2(run.lines.contains(
                     QStringLiteral("The Arduino AVR core is not installed. Nothing was installed: "
                                    "~/bin/arduino-cli core install "
                                    "arduino:avr installs it, as does the window's \"Install AVR Core\".")),
                 qPrintable(run.lines.join(u'\n')));
    }

    // The options are the command line's alone: no settings file is written for them, not even a scratch
    // one, while station mode runs and tries a board again.
    void noSettingsFileIsWritten()
    {
        const StandInDesk desk;
        desk.setUpload(linkTimeoutOnce);
        QTemporaryDir temporary;
        // Qt takes its temporary folder from TMPDIR, so scratch files the station makes from here
        // on land in this folder. The desk is built before, which keeps what it makes at that
        // point out of the listing.
        const ScopedEnvironmentVariable temporaryFolder("TMPDIR", QFile::encodeName(temporary.path()));
        HeadlessOptions options = optionsFor(desk, false);
        options.retries = 1;
        Run run(desk, options);
        std::optional<QStringList> temporaryAtReady;
        // The folder is listed at the moment the ready event is told, because a scratch file could
        // be gone again by the time the test gets to look.
        QObject::connect(
            &run.station, &HeadlessStation::happened, &run.station, [&](const StationEvent& event) {
                if (event.kind == StationEvent::Kind::Ready)
                    temporaryAtReady = QDir(temporary.path())
                                           .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            });
        run.station.start();
        QTRY_COMPARE_WITH_TIMEOUT(run.eventsOf(StationEvent::Kind::Ready).size(), 1, waitMs);
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        QTRY_COMPARE_WITH_TIMEOUT(run.endsOf(acm0), (QStringList{"1 Failed, trying again", "2 Done"}),
                                  waitMs);
        run.station.interrupt(SIGINT);
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
        QCOMPARE(*run.exitCode, 130);

        // The optional has to hold a value and the list in it has to be empty: an empty optional
        // would mean that the listing was never made.
        QCOMPARE(temporaryAtReady, std::optional<QStringList>(QStringList()));
        QCOMPARE(filesUnder(m_configHome.path()), QStringList());
        // Other files are fine here, such as the marks of the upload script, so only the endings
        // QSettings uses for its files, .ini and .conf, are refused.
        for (const QString& folder : {desk.home().path(), temporary.path()}) {
            for (const QString& file : filesUnder(folder))
                QVERIFY2(!file.endsWith(QStringLiteral(".ini")) && !file.endsWith(QStringLiteral(".conf")),
                         qPrintable(file));
        }
    }

    void aMissingToolIsReportedBeforeAnythingRuns()
    {
        const StandInDesk desk;
        QFile::remove(desk.home().toolPath());
        Run run(desk, optionsFor(desk));
        run.station.start();
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
        QCOMPARE(*run.exitCode, int(HeadlessStation::ToolMissing));
        QCOMPARE(run.kinds(), QStringList{"problem"});
        QVERIFY(run.lines.first().startsWith(
            QStringLiteral("The arduino-cli tool is required but not found in ~/bin")));
    }

    // Interrupts two uploads in the middle of their work. Their processes have to be gone, and
    // both have to be recorded as cancelled.
    void anInterruptCancelsEveryUploadAndEndsItsProcesses()
    {
        const StandInDesk desk;
        // $$ is the shell's process id, and exec puts sleep in the shell's place under the same
        // id, so the file names the process that has to die. Both uploads write to the one file,
        // which is why they append.
        desk.setUpload(
            "echo $$ >> \"$HOME/upload.pids\"; echo 'avrdude: Writing | ###' >&2; exec sleep 1000");
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        desk.send(StandInDesk::megaAdded(acm1, "SN1"));
        Run run(desk, optionsFor(desk));
        run.station.start();
        // Reads the file anew at each call, since the wait below calls it until both ids are
        // there. The empty piece after the last line feed is skipped; it would otherwise become
        // process id 0.
        const auto toolPids = [&desk] {
            QFile file(desk.home().path() + QStringLiteral("/upload.pids"));
            QList<pid_t> pids;
            if (file.open(QIODevice::ReadOnly)) {
                for (const QByteArray& pid : file.readAll().split('\n')) {
                    if (!pid.isEmpty())
                        pids << pid_t(pid.toInt());
                }
            }
            return pids;
        };
        QTRY_COMPARE_WITH_TIMEOUT(toolPids().size(), 2, waitMs);
        // Kept before the interrupt, so the check afterwards is about exactly the two processes
        // seen running.
        const QList<pid_t> tools = toolPids();

        run.station.interrupt(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
        // SIGTERM is 15, so the code is 128 + 15 = 143. It tells which signal ended the run, where
        // SIGINT gives 130.
        QCOMPARE(*run.exitCode, 143);
        // No waiting here: by the time the station says it has ended, the upload processes must be
        // gone already.
        for (const pid_t tool : tools)
            QVERIFY(!isAlive(tool));
        // The board watch may take a moment longer to go, so it is polled for.
        for (const pid_t watch : desk.watchPids())
            QTRY_VERIFY_WITH_TIMEOUT(!isAlive(watch), waitMs);
        const QStringList written = recordLines(desk);
        // These uploads had begun, so each leaves a line, unlike a retry that was cancelled while
        // it was still waiting.
        QCOMPARE(written.size(), 2);
        for (const QString& line : written)
            QCOMPARE(
                QJsonDocument::fromJson(line.toUtf8()).object().value(QStringLiteral("outcome")).toString(),
                QStringLiteral("cancelled"));
        QCOMPARE(run.lines.last(), QStringLiteral("Uploads: 0 done, 0 failed, 2 cancelled"));
    }
};

// The main function without a GUI: the application object it makes is enough for the event loop
// the waits run in, so no display is needed. The moc file is included after it because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(StationWithoutWindowTest)
#include "tst_StationWithoutWindow.moc"
