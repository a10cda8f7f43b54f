/*
 * Starts the real program as a child process and judges it from outside: by exit code, printed
 * text or JSON events, the upload record, and what the simulated board holds and says. A run that
 * ends by itself goes through runStation(), which collects everything at the end; a run that must
 * be steered meanwhile goes through startWatchedStation() or an EventStream, whose waits set the
 * moment for the next plug, file change or signal. Test and station meet in the bench's scratch
 * folder, where the record and the temporary files lie. A failed check inside a helper leaves only
 * that helper, so cases ask currentTestFailed() before they go on.
 */
#include "BenchHome.h"
#include "BoardGreeting.h"
#include "FileBytes.h"
#include "ProcessProbe.h"
#include "RecordedUploads.h"
#include "StandInJob.h"
#include "TestDatabase.h"
#include "boards/FirmwareUpload.h"
#include "firmware/LocalFileName.h"
#include "serial/SerialPool.h"
#include "station/UploadRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <source_location>
#include <sys/stat.h>
#include <unistd.h>

// The station without a window: the real program run with --station against the bench, as a jig or a
// CI rig would run it.
class HeadlessStationTest : public QObject
{
    Q_OBJECT

    static constexpr int waitMs = 30000;
    // Bounds a whole run and also each wait of an EventStream, so it must leave room for several
    // flashes with their boot checks. A station that hangs costs the case this long before the
    // failure message appears.
    static constexpr int uploadsMs = 240000;

    // The test's environment with the bench home as HOME and no display: no window may be needed.
    static QProcessEnvironment withoutDisplay(const BenchHome& home)
    {
        // Starts from the test's own environment, so that PATH and the like stay as they are and
        // just the entries below differ.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // A platform forced here, such as offscreen, would let a window open without a display and
        // so hide that the program needs one.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return environment;
    }

    // The program started with `arguments` in the bench home, its record in the scratch folder.
    static std::unique_ptr<QProcess> startStation(const BenchHome& home, QStringList arguments)
    {
        // The caller owns the process. QProcess kills a program still running when it is
        // destroyed, so a case that returns early on a failed check leaves no station behind.
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = withoutDisplay(home);
        // A temporary folder of its own: another program starting meanwhile sweeps the leftovers of ended
        // programs from its own, and must not take the ones a test looks for.
        environment.insert(QStringLiteral("TMPDIR"), tempFolder(home));
        process->setProcessEnvironment(environment);
        // The list was taken by value, so the caller's own stays as it was and can serve for a
        // second start.
        arguments.prepend(QStringLiteral("--station"));
        // A record of its own when the case gives one (stations side by side, each with its record).
        if (!arguments.contains(QStringLiteral("--record")))
            arguments << QStringLiteral("--record") << recordFolder(home);
        // start() does not wait for the program to come up; a start that failed shows later, as a
        // wait that runs out or a run that did not finish.
        process->start(QStringLiteral(VANTREL_APP_EXECUTABLE), arguments);
        return process;
    }

    // Gives the path without making the folder, so a case can check that a refused run wrote
    // nothing there, or put something else in the record's place beforehand.
    static QString recordFolder(const BenchHome& home)
    {
        return home.scratchPath() + QStringLiteral("/records");
    }

    // Reads the folder startStation() gives by default. Cases that pass a --record of their own
    // have to read that folder themselves.
    static QList<UploadRecord> records(const BenchHome& home) { return recordedUploads(recordFolder(home)); }

    // A job for the bench's alpha firmware whose boards get uint32le numbers at 0x3D000 (where the
    // firmware reads its number from and prints it) and pass only by printing theirs.
    static QString serialJob(const BenchHome& home)
    {
        const QString job = home.scratchPath() + QStringLiteral("/serial-line.vfjob");
        // 305419896 is 0x12345678, so as uint32le its bytes in flash are 78 56 34 12 and a wrong
        // byte order would show. The pool up to 305419899 holds four numbers. The pattern's
        // {serial} stands for the board's own number: the first board has to print
        // serial=305419896 within 10 s.
        writeJobFile(
            job, jobFields(QStringLiteral("Serial line"), BenchHome::firmwarePath(QStringLiteral("alpha")),
                           {{"serialNumbers", QJsonObject{{"address", "0x3D000"},
                                                          {"format", "uint32le"},
                                                          {"first", 305419896},
                                                          {"last", 305419899}}},
                            {"bootCheck", QJsonObject{{"pattern", "^serial={serial}$"}, {"seconds", 10}}}}));
        return job;
    }

    // The record's lines as written, field by field.
    static QList<QJsonObject> recordLines(const BenchHome& home)
    {
        // Unlike records(), this gives the raw JSON, so a case can check the names and texts of
        // the fields as they stand in the file.
        QList<QJsonObject> found;
        for (const QByteArray& line :
             fileBytes(recordFolder(home) + QStringLiteral("/uploads.jsonl")).split('\n')) {
            // A newline at the end of the file makes split() give an empty last piece, which is no
            // record. A line that does not parse is kept as an empty object, so it still shows in
            // the count.
            if (!line.isEmpty())
                found.append(QJsonDocument::fromJson(line).object());
        }
        return found;
    }

    static bool finish(QProcess& process, int timeoutMs)
    {
        // True when the program ended within the time by itself or by a signal sent before; its
        // exit status and code are for the caller to judge.
        if (process.waitForFinished(timeoutMs))
            return true;
        process.kill();
        // Waits once more after the kill, so that the process is really gone and its remaining
        // output can be read.
        process.waitForFinished();
        return false;
    }

    // Sends `signalNumber` to the station and waits (bounded) for it to end; killed, and false, when it
    // does not.
    static bool endBySignal(QProcess& station, int signalNumber)
    {
        ::kill(pid_t(station.processId()), signalNumber);
        // A station that handles the signal exits by itself with 128 plus its number, for example
        // 143 for SIGTERM (15). The station must still be running when this is called, since
        // processId() is 0 once it has ended.
        return finish(station, waitMs);
    }

    // A station run to its end, and what it said there.
    struct StationRun
    {
        // False when it had not ended within its time and was killed.
        bool finished = false;
        // This and the exit code start out as a failure, so a StationRun that was not filled in
        // cannot pass for a success.
        QProcess::ExitStatus exitStatus = QProcess::CrashExit;
        int exitCode = -1;
        // The two channels are kept apart because cases check which one a text came on: a refused
        // image leaves this one empty, a successful --once run leaves the other empty.
        QString output;
        QString errors;

        // Exit code 0 means success only after a normal exit, so a crash has to be ruled out as
        // well.
        bool succeeded() const { return exitStatus == QProcess::NormalExit && exitCode == 0; }
        // Both channels, for a failure message.
        QString said() const { return output + errors; }
    };

    // Starts the program with `arguments` as startStation() does and waits for it to end, bounded by
    // `timeoutMs`.
    static StationRun runStation(const BenchHome& home, const QStringList& arguments,
                                 int timeoutMs = uploadsMs)
    {
        const auto station = startStation(home, arguments);
        StationRun run;
        // While it waits, QProcess takes in what the program prints, so a station with much to say
        // does not block on a full pipe. The reads below then get the whole text, including that
        // of a run that was killed.
        run.finished = finish(*station, timeoutMs);
        run.exitStatus = station->exitStatus();
        run.exitCode = station->exitCode();
        run.output = QString::fromLocal8Bit(station->readAllStandardOutput());
        run.errors = QString::fromLocal8Bit(station->readAllStandardError());
        return run;
    }

    // The arguments that flash the bench firmware of `marker`, then `more`.
    static QStringList flashing(const QString& marker, const QStringList& more)
    {
        // startStation() puts --station in front and, unless `more` names a record, --record with
        // its folder at the end. For `more` = --once the program gets --station --image <path>
        // --once --record <folder>.
        return QStringList{QStringLiteral("--image"), BenchHome::firmwarePath(marker)} + more;
    }

    // Reads the JSON lines printed so far into `events`; every line must be one JSON object.
    static void readEvents(QProcess& process, QByteArray& pending, QList<QJsonObject>& events)
    {
        // Output comes in pieces that need not end at a line's end, so the unfinished rest waits
        // in `pending` for the next call. If {"event":"rea comes first and dy"} with its newline
        // later, the first call adds no event and the second adds one.
        pending += process.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            // Taken out before it is parsed, so that a line that fails the check below is not met
            // again at the next read.
            pending.remove(0, end + 1);
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(), line.constData());
            events.append(document.object());
        }
    }

    static bool hasEvent(const QList<QJsonObject>& events, const QString& kind,
                         const QString& key = QString(), const QString& value = QString(), int count = 1)
    {
        // An empty `key` accepts every event of the kind. Values are compared as text, and
        // toString() gives an empty string for a JSON number, so a numeric field cannot be matched
        // this way. Having more than `count` matches is enough too.
        return std::count_if(events.cbegin(), events.cend(), [&](const QJsonObject& event) {
                   return event.value(QStringLiteral("event")).toString() == kind &&
                          (key.isEmpty() || event.value(key).toString() == value);
               }) >= count;
    }

    // The JSON events a station prints, read as they come.
    struct EventStream
    {
        // A reference, so the process has to outlive the stream; cases that build a stream
        // themselves declare the process first.
        QProcess& process;
        QByteArray pending{};
        QList<QJsonObject> events{};

        // Cases also call this after the station has ended, to take what it printed between the
        // last wait and its end, such as the summary.
        void read() { readEvents(process, pending, events); }
        // Waits until `count` events of `kind` (with `key` set to `value`, when given) have come; the test
        // fails naming what it waited for, the line of the test that waited, and the events that came. (A
        // plain bounded wait: QTRY's extra diagnostic wait after a miss would outlast the test function's
        // own time limit, and the message would never be shown.)
        void waitFor(const QString& kind, const QString& key, const QString& value, int count,
                     std::source_location waiter = std::source_location::current())
        {
            // Reads before it looks, and looks at everything since the start, so events that came
            // before the call count too. `count` is therefore a running total: the second Done of
            // a run is waited for with 2, not with another 1. Between tries qWaitFor() runs the
            // event loop, which lets QProcess take in new output.
            const bool came = QTest::qWaitFor(
                [&] {
                    read();
                    return hasEvent(events, kind, key, value, count);
                },
                uploadsMs);
            // A miss fails the test but returns only from this function, so the case has to ask
            // currentTestFailed() before it relies on the event. The kind, the condition and the
            // events go in through one arg() call, so a percent sign in an event's text is not
            // taken for a place marker.
            QVERIFY2(came, qPrintable(QStringLiteral("waited at line %1 for %2 \"%3\" event(s)%4; came:\n%5")
                                          .arg(waiter.line())
                                          .arg(count)
                                          .arg(kind,
                                               key.isEmpty() ? QString()
                                                             : QStringLiteral(" with %1 %2").arg(key, value),
                                               eventsCome())));
        }
        void waitFor(const QString& kind, int count = 1,
                     std::source_location waiter = std::source_location::current())
        {
            // An empty key means that the kind alone decides. `waiter` is passed on because its
            // default is taken where the call is written: left out here, the message would name
            // this wrapper and not the case that waited.
            waitFor(kind, {}, {}, count, waiter);
        }
        void waitForPhase(const QString& phase, int count = 1,
                          std::source_location waiter = std::source_location::current())
        {
            // The field has the same name as the event's kind. With a count of 2 this waits until
            // the phase has been entered for the second time, on whichever board.
            waitFor(QStringLiteral("phase"), QStringLiteral("phase"), phase, count, waiter);
        }
        void waitForResult(const QString& result, int count = 1,
                           std::source_location waiter = std::source_location::current())
        {
            // Results are counted over the station's boards together, so after one board is done,
            // waiting for the second board's Done takes a count of 2.
            waitFor(QStringLiteral("ended"), QStringLiteral("result"), result, count, waiter);
        }
        void waitForProblem(const QString& reason,
                            std::source_location waiter = std::source_location::current())
        {
            // The reason has to match as a whole, including the paths and process numbers in it,
            // so a changed wording shows as a wait that runs out.
            waitFor(QStringLiteral("problem"), QStringLiteral("reason"), reason, 1, waiter);
        }

        QString eventsCome() const
        {
            // Shows the events already parsed, in the order they came; an unfinished line still in
            // `pending` is not among them.
            QStringList lines;
            for (const QJsonObject& event : events)
                lines << QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
            return lines.join(u'\n');
        }
    };

    // A station started with `arguments` and --json, its events read as they come; the test fails when
    // its ready event does not come.
    struct WatchedStation
    {
        // Must stand before `stream`, whose initialiser dereferences it. The QProcess itself lies
        // on the heap, so the stream's reference to it stays good when the struct is moved, and on
        // destruction the stream goes first.
        std::unique_ptr<QProcess> process;
        EventStream stream{*process};
    };
    static WatchedStation startWatchedStation(const BenchHome& home, const QStringList& arguments,
                                              std::source_location starter = std::source_location::current())
    {
        // Waits for the ready event before returning, so a board plugged in next meets a station
        // that is already watching. If the event does not come, the station is returned all the
        // same with the test marked as failed, so callers check for that first. `starter` makes
        // the message name the case that started it.
        WatchedStation station{startStation(home, arguments + QStringList{QStringLiteral("--json")})};
        station.stream.waitFor(QStringLiteral("ready"), 1, starter);
        return station;
    }

    static QString tempFolder(const BenchHome& home)
    {
        // Both the TMPDIR given to the station and the search for image copies come through here,
        // so they mean the same folder. mkpath() also succeeds when the folder is there already.
        const QString folder = home.scratchPath() + QStringLiteral("/tmp");
        QDir().mkpath(folder);
        return folder;
    }

    // The private image copies the station `pid` made that are still in its temporary folder.
    static QStringList stagingFoldersOf(const BenchHome& home, qint64 pid)
    {
        QStringList found;
        const QFileInfoList folders =
            QDir(tempFolder(home))
                .entryInfoList({QStringLiteral("vantrel-upload-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QFileInfo& folder : folders) {
            // Each copy's folder holds a file that starts with the process number of the station
            // that made it. A folder whose owner file cannot be opened is passed over.
            QFile owner(folder.filePath() + QStringLiteral("/.owner"));
            // The space after the number keeps a shorter one from matching a longer one: for
            // process 412 the text looked for is "412 ", which "4123 " does not start with.
            if (owner.open(QIODevice::ReadOnly) && owner.readAll().startsWith(QByteArray::number(pid) + ' '))
                found << folder.filePath();
        }
        return found;
    }

    static QStringList leftBehind(const BenchHome& home)
    {
        // Asks for both folders because a tool may have been given a path in just one of them. A
        // process that names both can be listed twice, so cases test whether the list is empty and
        // print its entries only on failure.
        return processesMentioning(home.path()) + processesMentioning(home.scratchPath());
    }

private Q_SLOTS:
    // A dropped ssh connection (SIGHUP) and a reader that went away (SIGPIPE) end the station as SIGTERM
    // does: the upload under way cancelled and recorded, the summary said, nothing left running.
    void aHangupOrABrokenPipeEndsTheRunWholly_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGHUP") << int(SIGHUP);
        // Here the signal itself is sent; a reader that really closes the pipe is the subject of
        // aClosedStandardOutputEndsTheRunWithItsSummaryOnStandardError().
        QTest::newRow("SIGPIPE") << int(SIGPIPE);
    }

    void aHangupOrABrokenPipeEndsTheRunWholly()
    {
        QFETCH(int, signalNumber);
        BenchHome home;
        QVERIFY(home.installCore());
        // The two names refer to the members of one WatchedStation that lives until the case ends.
        // It is declared after `home`, so the station is gone before the bench it works on is
        // taken down.
        auto [station, stream] = startWatchedStation(home, flashing(QStringLiteral("heavy"), {}));
        if (QTest::currentTestFailed())
            return;
        // Kept because processId() is 0 once the station has ended, and its image copies are
        // looked up by this number afterwards.
        const qint64 pid = station->processId();
        QVERIFY(home.plugInBoard(1));
        // The signal has to land while the tool writes: then there is an upload to cancel, a tool
        // to stop and an image copy to remove.
        stream.waitForPhase(QStringLiteral("Writing"));
        if (QTest::currentTestFailed())
            return;
        // Seen here first, so that the empty list after the end shows a removal and not a search
        // that finds nothing.
        QVERIFY(!stagingFoldersOf(home, pid).isEmpty());
        QVERIFY(endBySignal(*station, signalNumber));
        stream.read();
        // A normal exit shows that the station took the signal and ended by itself; a process the
        // signal had killed would be reported as crashed.
        QCOMPARE(station->exitStatus(), QProcess::NormalExit);
        // 129 for SIGHUP (1) and 141 for SIGPIPE (13), as a shell would report them.
        QCOMPARE(station->exitCode(), 128 + signalNumber);
        QVERIFY2(leftBehind(home).isEmpty(), qPrintable(leftBehind(home).join(u'\n')));
        QCOMPARE(stagingFoldersOf(home, pid), QStringList());
        const QList<UploadRecord> written = records(home);
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().outcome, UploadOutcome::Cancelled);
        // Being the last event, the summary came after the cancelled upload was reported, and its
        // count includes that upload.
        QCOMPARE(stream.events.last().value(QStringLiteral("event")).toString(), QStringLiteral("summary"));
        QCOMPARE(stream.events.last().value(QStringLiteral("cancelled")).toInt(), 1);
    }

    // `| head -1`: the reader takes the first line and goes; the next line cannot be written, and the
    // station ends as on SIGPIPE, its summary on standard error.
    void aClosedStandardOutputEndsTheRunWithItsSummaryOnStandardError()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QProcess shell;
        // Bash starts the station here, not startStation(), so --station and --record are written
        // out in the command and TMPDIR stays that of the test.
        QProcessEnvironment environment = withoutDisplay(home);
        // The paths go in as variables that the command expands inside double quotes, so a blank
        // in one of them needs no further care.
        environment.insert(QStringLiteral("STATION"), QStringLiteral(VANTREL_APP_EXECUTABLE));
        environment.insert(QStringLiteral("IMAGE"), BenchHome::firmwarePath(QStringLiteral("heavy")));
        environment.insert(QStringLiteral("RECORD"), recordFolder(home));
        shell.setProcessEnvironment(environment);
        // PIPESTATUS[0] is the station's exit status; $? would be that of head, the last program
        // of the pipe.
        shell.start(QStringLiteral("bash"),
                    {QStringLiteral("-c"),
                     QStringLiteral("\"$STATION\" --station --image \"$IMAGE\" --record "
                                    "\"$RECORD\" | head -1; echo \"status ${PIPESTATUS[0]}\"")});
        QByteArray firstLine;
        // Adds what came at every try, since the text may arrive in pieces and what one read has
        // taken is not given again. The rest of the output is joined to it below.
        QTRY_VERIFY_WITH_TIMEOUT((firstLine += shell.readAllStandardOutput()).contains("Station ready"),
                                 waitMs);
        // The first line was taken and the reader is gone; the board plugged in is told to nobody.
        QVERIFY(home.plugInBoard(1));
        QVERIFY(finish(shell, uploadsMs));
        const QString errors = QString::fromLocal8Bit(shell.readAllStandardError());
        const QString output = QString::fromLocal8Bit(firstLine + shell.readAllStandardOutput());
        // 141 is 128 plus 13, SIGPIPE: the failed write ends the station with the same code as the
        // signal does.
        QVERIFY2(output.endsWith(QStringLiteral("status 141\n")), qPrintable(output + errors));
        QVERIFY2(errors.contains(QStringLiteral("Uploads: ")), qPrintable(errors));
        QVERIFY2(leftBehind(home).isEmpty(), qPrintable(leftBehind(home).join(u'\n')));
        // Whether the upload had begun when the write failed is a matter of timing, so the record
        // may be empty; a line that is there must say cancelled.
        for (const UploadRecord& record : records(home))
            QCOMPARE(record.outcome, UploadOutcome::Cancelled);
    }

    // Killed outright, the station can end nothing itself: its tools end with it all the same, and the
    // next station removes the image copies it left.
    void aKilledStationLeavesNoToolRunningAndItsCopiesGoAtTheNextStart()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        // Used for both starts, so the second station differs from the killed one in nothing but
        // its time.
        const QStringList arguments = flashing(QStringLiteral("heavy"), {});
        auto [killed, stream] = startWatchedStation(home, arguments);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(home.plugInBoard(1));
        stream.waitForPhase(QStringLiteral("Writing"));
        if (QTest::currentTestFailed())
            return;
        // One board is being flashed, so there is exactly one copy. The list is taken while the
        // station runs, since its process number is needed to find the folder.
        const QStringList copies = stagingFoldersOf(home, killed->processId());
        QCOMPARE(copies.size(), 1);
        QVERIFY(endBySignal(*killed, SIGKILL));
        // The tools end because the station did, which may take a moment, so this is polled where
        // other cases check once.
        QTRY_VERIFY2_WITH_TIMEOUT(leftBehind(home).isEmpty(), qPrintable(leftBehind(home).join(u'\n')),
                                  waitMs);
        // The copy has to survive the kill, or its absence later would say nothing about the next
        // station.
        QVERIFY(QFileInfo::exists(copies.first()));

        // With the board gone, the next station has nothing to flash, and the check below is about
        // its start alone.
        home.unplugBoard(1);
        const auto next = startWatchedStation(home, arguments);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(copies.first()), waitMs);
        QVERIFY(endBySignal(*next.process, SIGTERM));
        // 128 plus 15, SIGTERM: the second station was able to end in order.
        QCOMPARE(next.process->exitCode(), 143);
    }

    // An image deleted for good: station mode can flash nothing, and the station ends with 1 so that a
    // service manager starts it again.
    void stationModeEndsWhenItsImageStaysAway()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        // A copy of its own, because the case deletes the file and the bench's firmware is shared
        // with the other cases.
        const QString image = home.scratchPath() + QStringLiteral("/station.hex");
        replaceFile(image, fileBytes(BenchHome::firmwarePath(QStringLiteral("alpha"))));
        auto [station, stream] = startWatchedStation(home, {QStringLiteral("--image"), image});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QFile::remove(image));
        // No signal is sent: the station has to end by itself. The 30 s allowed here include the
        // 10 s for which it waits for the image to come back.
        QVERIFY(finish(*station, waitMs));
        stream.read();
        QCOMPARE(station->exitStatus(), QProcess::NormalExit);
        // 1, and not 128 plus a signal number, tells whoever started the station that it gave up
        // by itself.
        QCOMPARE(station->exitCode(), 1);
        QVERIFY(
            hasEvent(stream.events, QStringLiteral("problem"), QStringLiteral("reason"),
                     image + QStringLiteral(" has been gone for 10 s: station mode cannot flash any more, so "
                                            "the station ends once the uploads under way are over.")));
        QVERIFY2(leftBehind(home).isEmpty(), qPrintable(leftBehind(home).join(u'\n')));
    }

    // A build that removes the image and then copies the new one: the change is taken up as any other,
    // and the board plugged in after SIGUSR1 gets the new image.
    void anImageRebuiltByRemoveThenCopyIsTakenUp()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        const QString image = home.scratchPath() + QStringLiteral("/station.hex");
        const QByteArray bravo = fileBytes(BenchHome::firmwarePath(QStringLiteral("bravo")));
        replaceFile(image, fileBytes(BenchHome::firmwarePath(QStringLiteral("alpha"))));
        auto [station, stream] = startWatchedStation(home, {QStringLiteral("--image"), image});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QFile::remove(image));
        // Long enough for the station to notice that the file is gone, and well below the 10 s
        // after which it would end, as stationModeEndsWhenItsImageStaysAway() shows.
        QTest::qWait(1000);
        replaceFile(image, bravo);
        // The signal below confirms a change the station knows of, so the case first waits until
        // it has said that the file is back.
        stream.waitForProblem(image + QStringLiteral(" is on disk again; station mode is back on."));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(::kill(pid_t(station->processId()), SIGUSR1), 0);
        const QString bravoSha = sha256OfFile(BenchHome::firmwarePath(QStringLiteral("bravo")));
        // Waits for the confirmation with bravo's hash before the board is plugged in, so that the
        // board meets a station that already goes by the new image.
        stream.waitFor(QStringLiteral("confirmed"), QStringLiteral("sha256"), bravoSha, 1);
        QVERIFY(home.plugInBoard(1));
        stream.waitForResult(QStringLiteral("Done"));
        if (QTest::currentTestFailed())
            return;
        expectBoardRunning(home, 1, QStringLiteral("bravo"));
        QVERIFY(endBySignal(*station, SIGTERM));
        QCOMPARE(station->exitCode(), 143);
        const QList<UploadRecord> written = records(home);
        QCOMPARE(written.size(), 1);
        // The hash shows which image was recorded; the file name is the same before and after the
        // change.
        QCOMPARE(written.first().imageSha256, bravoSha);
    }

    // An image whose name is not valid UTF-8, given as its bytes: flashed by its real name, recorded with
    // its bytes kept, shown with a replacement character.
    void anImageNamedInBytesThatAreNotUtf8IsFlashed()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoard(1));
        // The byte 0xFF does not occur in valid UTF-8, so this name cannot be turned into text and
        // back by the usual conversion.
        const QByteArray name = "bad\xff"
                                "name.hex";
        // Put together as bytes, because going through QString would lose the odd byte of the
        // name.
        const QByteArray path = QFile::encodeName(home.scratchPath()) + '/' + name;
        const QByteArray bytes = fileBytes(BenchHome::firmwarePath(QStringLiteral("bravo")));
        {
            // Opened by system call because QFile takes its name as a QString. O_EXCL makes the
            // call fail if the file is already there.
            const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(descriptor >= 0);
            QCOMPARE(::write(descriptor, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
            ::close(descriptor);
        }
        // Runs on each way out, failed checks included, and removes the file by its bytes. Being
        // declared after `home`, it runs while the scratch folder still exists.
        const auto removeIt = qScopeGuard([&path] { ::unlink(path.constData()); });
        QProcess shell;
        QProcessEnvironment environment = withoutDisplay(home);
        environment.insert(QStringLiteral("STATION"), QStringLiteral(VANTREL_APP_EXECUTABLE));
        environment.insert(QStringLiteral("SCRATCH"), home.scratchPath());
        environment.insert(QStringLiteral("RECORD"), recordFolder(home));
        shell.setProcessEnvironment(environment);
        // The name's bytes reach the station as they are: QProcess would give them as UTF-8.
        shell.start(QStringLiteral("bash"),
                    {QStringLiteral("-c"),
                     QStringLiteral("exec \"$STATION\" --station --once --image "
                                    "\"$SCRATCH/$(printf 'bad\\377name.hex')\" --record \"$RECORD\"")});
        // exec replaced bash with the station, so the exit code read below is the station's own.
        // The \377 in the command is octal for 255, the same 0xFF byte as in `name`.
        QVERIFY(finish(shell, uploadsMs));
        const QString output = QString::fromLocal8Bit(shell.readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(shell.readAllStandardError());
        QVERIFY2(shell.exitCode() == 0, qPrintable(output + errors));
        // In text for people the byte shows as U+FFFD, the replacement character.
        QVERIFY2(output.contains(QStringLiteral(": uploading bad\uFFFDname.hex")), qPrintable(output));
        const QList<UploadRecord> written = records(home);
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().outcome, UploadOutcome::Done);
        // Encoding the recorded name gives back the original bytes, so the record tells the real
        // file although the shown name does not.
        QCOMPARE(LocalFileName::encode(written.first().imageFileName), name);
        expectBoardRunning(home, 1, QStringLiteral("bravo"));
    }

    void onceFlashesEveryBoardPresentAndEnds()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoards(2));
        // Without --port the run takes the boards present at its start, so both are plugged in
        // beforehand.
        const StationRun run =
            runStation(home, flashing(QStringLiteral("bravo"), {QStringLiteral("--once")}));
        QVERIFY(run.finished);
        const QString& output = run.output;
        QVERIFY2(run.succeeded(), qPrintable(run.said()));
        QCOMPARE(run.errors, QString());
        for (int number = 1; number <= 2; ++number) {
            const QString port = home.boardPort(number);
            QVERIFY2(output.contains(port + QStringLiteral(": uploading bench-bravo.hex")),
                     qPrintable(output));
            // The newline belongs to the check: the phase's name has to end its line. "Done after
            // " is left open instead, because a time that varies follows.
            QVERIFY2(output.contains(port + QStringLiteral(": Writing\n")), qPrintable(output));
            QVERIFY2(output.contains(port + QStringLiteral(": Done after ")), qPrintable(output));
        }
        // Being at the end of the output, the summary came after the last board's result.
        QVERIFY2(output.endsWith(QStringLiteral("Uploads: 2 done, 0 failed, 0 cancelled\n")),
                 qPrintable(output));

        const QList<UploadRecord> written = records(home);
        QCOMPARE(written.size(), 2);
        // Either board may finish first, so the loop checks just what both records have in common.
        for (const UploadRecord& record : written) {
            QCOMPARE(record.outcome, UploadOutcome::Done);
            QCOMPARE(record.imageFileName, QStringLiteral("bench-bravo.hex"));
        }
        expectBoardRunning(home, 1, QStringLiteral("bravo"));
        expectBoardRunning(home, 2, QStringLiteral("bravo"));
        QVERIFY2(leftBehind(home).isEmpty(), qPrintable(leftBehind(home).join(u'\n')));
    }

    // Told where the bench's sysfs tree is, the station records the slot each board sits in.
    void eachBoardsSlotIsRecordedFromTheTreeItIsTold()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoards(2));
        const StationRun run = runStation(
            home, flashing(QStringLiteral("alpha"),
                           {QStringLiteral("--once"), QStringLiteral("--sysfs-root"), home.sysRoot()}));
        QVERIFY(run.finished);
        QVERIFY2(run.succeeded(), qPrintable(run.said()));
        const QList<UploadRecord> written = records(home);
        QCOMPARE(written.size(), 2);
        QStringList placed;
        for (const UploadRecord& record : written) {
            QCOMPARE(record.outcome, UploadOutcome::Done);
            QCOMPARE(record.slotName, QString());
            // Pairs port and slot in one text, so that two slots swapped between the boards would
            // show.
            placed.append(record.port + u' ' + record.slot);
        }
        // The records come in the order in which the uploads ended, which is not fixed; sorted,
        // they can be compared with the expected pairs.
        placed.sort();
        QCOMPARE(placed, (QStringList{home.boardPort(1) + u' ' + BenchHome::boardSlot(1),
                                      home.boardPort(2) + u' ' + BenchHome::boardSlot(2)}));
    }

    // A pipe where the record goes is refused at once, never waited on: the run flashes its board, says the
    // record could not take the line, fails, and ends, leaving no process behind.
    void aRecordThatIsAPipeFailsTheRunAndEndsIt()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoard(1));
        // mkfifo() makes no parent folders, and the station, which has not run yet, cannot have
        // made this one.
        QVERIFY(QDir().mkpath(recordFolder(home)));
        const QString record = recordFolder(home) + QStringLiteral("/uploads.jsonl");
        // Opening a pipe for writing normally blocks until somebody reads it, and here nobody
        // does. A station that simply opened its record would hang until the run's time is over.
        QCOMPARE(::mkfifo(QFile::encodeName(record).constData(), 0644), 0);
        const StationRun run =
            runStation(home, flashing(QStringLiteral("bravo"), {QStringLiteral("--once")}));
        QVERIFY(run.finished);
        const QString& output = run.output;
        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        // The run fails although the summary below counts the upload as done: the board was
        // flashed, but its line is missing from the record.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(output.contains(home.boardPort(1) + QStringLiteral(": Done after ")), qPrintable(output));
        QVERIFY2(output.endsWith(QStringLiteral("Uploads: 1 done, 0 failed, 0 cancelled\n")),
                 qPrintable(output));
        // Compared as a whole, so this message is also the only thing said on standard error.
        QCOMPARE(run.errors,
                 "This upload could not be added to the upload record. Could not open the upload record " +
                     record + ": " + record +
                     " is a pipe, not a regular file. The line is kept and written again once the record "
                     "can take it.\n");
        expectBoardRunning(home, 1, QStringLiteral("bravo"));
        QVERIFY2(leftBehind(home).isEmpty(), qPrintable(leftBehind(home).join(u'\n')));
    }

    void onceWithAPortFlashesThatBoardOnly()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoards(2));
        // Both boards are plugged in and the second one is named, so a run that just took the
        // first it found would not pass.
        const StationRun run = runStation(
            home, flashing(QStringLiteral("charlie"),
                           {QStringLiteral("--once"), QStringLiteral("--port"), home.boardPort(2)}));
        QVERIFY(run.finished);
        QVERIFY2(run.exitCode == 0, qPrintable(run.said()));
        QVERIFY2(!run.output.contains(home.boardPort(1) + QStringLiteral(": uploading")),
                 qPrintable(run.output));
        // The single record line confirms that no upload was made to board 1, beyond no such
        // upload being printed.
        const QList<UploadRecord> written = records(home);
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().port, home.boardPort(2));
        expectBoardRunning(home, 2, QStringLiteral("charlie"));
    }

    // --check-pattern: each board is done only once it printed its line; a board whose line never comes
    // fails, saying which pattern it missed, and the run says so in its exit status.
    void theBootCheckFollowsEachUploadOnTheCommandLine()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoards(2));
        const QString image = BenchHome::firmwarePath(QStringLiteral("delta"));
        // The pattern is anchored at both ends, so the greeting has to be the whole line. The 5 s
        // apply to each board's own check.
        const StationRun checked =
            runStation(home, {QStringLiteral("--image"), image, QStringLiteral("--once"),
                              QStringLiteral("--check-pattern"), QStringLiteral("^bench firmware delta$"),
                              QStringLiteral("--check-seconds"), QStringLiteral("5")});
        QVERIFY(checked.finished);
        QVERIFY2(checked.succeeded(), qPrintable(checked.said()));
        for (int number = 1; number <= 2; ++number) {
            QVERIFY2(checked.output.contains(home.boardPort(number) + QStringLiteral(": Checking\n")),
                     qPrintable(checked.output));
            QVERIFY2(checked.output.contains(home.boardPort(number) + QStringLiteral(": Done after ")),
                     qPrintable(checked.output));
        }
        QList<UploadRecord> written = records(home);
        QCOMPARE(written.size(), 2);
        for (const UploadRecord& record : written) {
            QCOMPARE(record.outcome, UploadOutcome::Done);
            // The field is optional; compared with a set value, a record without a verdict does
            // not pass for a check that went well.
            QCOMPARE(record.bootCheckPassed, std::optional(true));
            QCOMPARE(record.bootCheckLine, QStringLiteral("bench firmware delta"));
        }

        // The board runs delta and is asked for echo's greeting, so the line cannot come. The 2 s
        // keep the miss short and come back in the message below.
        const StationRun missed =
            runStation(home, {QStringLiteral("--image"), image, QStringLiteral("--once"),
                              QStringLiteral("--port"), home.boardPort(1), QStringLiteral("--check-pattern"),
                              QStringLiteral("bench firmware echo"), QStringLiteral("--check-seconds"),
                              QStringLiteral("2")});
        QVERIFY(missed.finished);
        QVERIFY2(missed.exitCode != 0, qPrintable(missed.output));
        QVERIFY2(missed.errors.contains(
                     QStringLiteral("flashed, but the board did not print a line matching bench firmware "
                                    "echo within 2 s; its last lines: \"bench firmware delta\"")),
                 qPrintable(missed.said()));
        written = records(home);
        // Both runs write to the same record folder, so this run's line follows the first run's
        // two and is the last.
        QCOMPARE(written.size(), 3);
        QCOMPARE(written.last().outcome, UploadOutcome::Failed);
        QCOMPARE(written.last().bootCheckPassed, std::optional(false));
        QVERIFY2(leftBehind(home).isEmpty(), qPrintable(leftBehind(home).join(u'\n')));
    }

    // The port's lock covers the boot check too: a second station's upload does not start on a board that
    // is being checked, and an interrupt during the check ends it cancelled.
    void aBoardBeingCheckedIsLeftAloneByAnotherStation()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoard(1));
        const QString port = home.boardPort(1);
        // --once and --json together, without waiting for a ready event: the case needs the moment
        // when the check begins. With a pattern the firmware does not print and 120 s to look for
        // it, the check is still under way while the second station comes and goes.
        const auto first =
            startStation(home, flashing(QStringLiteral("alpha"),
                                        {QStringLiteral("--once"), QStringLiteral("--port"), port,
                                         QStringLiteral("--json"), QStringLiteral("--check-pattern"),
                                         QStringLiteral("never printed"), QStringLiteral("--check-seconds"),
                                         QStringLiteral("120")}));
        EventStream stream{*first};
        // Past the flash and into the check, so the refusal below cannot be put down to a tool
        // that is still writing.
        stream.waitForPhase(QStringLiteral("Checking"));
        if (QTest::currentTestFailed())
            return;

        const StationRun second =
            runStation(home, flashing(QStringLiteral("bravo"),
                                      {QStringLiteral("--once"), QStringLiteral("--port"), port}));
        QVERIFY(second.finished);
        QCOMPARE(second.exitCode, 1);
        // The expected text comes from the program's own function, so the case holds even if the
        // wording changes.
        QVERIFY2(second.errors.contains(FirmwareUpload::portBusyReason(port)), qPrintable(second.errors));
        // The first station is still checking after the second has ended: the attempt did not
        // disturb it.
        QVERIFY(first->state() == QProcess::Running);

        QVERIFY(endBySignal(*first, SIGINT));
        stream.read();
        QVERIFY(hasEvent(stream.events, QStringLiteral("ended"), QStringLiteral("result"),
                         QStringLiteral("Cancelled")));
        const QList<UploadRecord> written = records(home);
        // Lines are added as uploads end. The second station was refused while the first still
        // ran, so its line is at 0 and the cancelled upload of the first at 1.
        QCOMPARE(written.size(), 2);
        QCOMPARE(written.at(1).outcome, UploadOutcome::Cancelled);
        QCOMPARE(written.at(1).imageFileName, QStringLiteral("bench-alpha.hex"));
        QVERIFY2(leftBehind(home).isEmpty(), qPrintable(leftBehind(home).join(u'\n')));
    }

    // Two stations started on one board, as from two terminals or by two users: the second leaves the
    // board to the one flashing it, says why and runs no tool; the board gets the first one's image.
    void aSecondStationLeavesABoardBeingFlashedAlone()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoard(1));
        const QString port = home.boardPort(1);
        // Both stations get the same port, so the second has no other board to turn to.
        const QStringList onThatPort{QStringLiteral("--once"), QStringLiteral("--port"), port};
        const auto first = startStation(
            home, flashing(QStringLiteral("heavy"), onThatPort + QStringList{QStringLiteral("--json")}));
        EventStream stream{*first};
        // The second station starts only when the first is writing, so which of them holds the
        // board is not left to chance.
        stream.waitForPhase(QStringLiteral("Writing"));
        if (QTest::currentTestFailed())
            return;

        const StationRun second = runStation(home, flashing(QStringLiteral("bravo"), onThatPort));
        QVERIFY(second.finished);
        QCOMPARE(second.exitCode, 1);
        const QString busy = FirmwareUpload::portBusyReason(port);
        QVERIFY2(second.errors.contains(busy), qPrintable(second.errors));
        // No Writing phase was reported, so the second station gave up before its tool could touch
        // the board.
        QVERIFY2(!second.output.contains(QStringLiteral(": Writing")), qPrintable(second.output));
        QVERIFY2(second.output.endsWith(QStringLiteral("Uploads: 0 done, 1 failed, 0 cancelled\n")),
                 qPrintable(second.output));
        // The first station was never disturbed.
        QVERIFY(first->state() == QProcess::Running);

        QVERIFY(finish(*first, uploadsMs));
        // Takes the events printed after the wait for Writing, among them the end that is looked
        // for below.
        stream.read();
        QCOMPARE(first->exitCode(), 0);
        QVERIFY(hasEvent(stream.events, QStringLiteral("ended"), QStringLiteral("result"),
                         QStringLiteral("Done")));
        const QList<UploadRecord> written = records(home);
        QCOMPARE(written.size(), 2);
        // The refusal was recorded while the first station still wrote, so it comes before that
        // station's own line.
        QCOMPARE(written.at(0).outcome, UploadOutcome::Failed);
        // No tool ran for it.
        QCOMPARE(written.at(0).exitCode, std::nullopt);
        QCOMPARE(written.at(0).imageFileName, QStringLiteral("bench-bravo.hex"));
        QCOMPARE(written.at(1).outcome, UploadOutcome::Done);
        QCOMPARE(written.at(1).imageFileName, QStringLiteral("bench-heavy.hex"));
        expectBoardRunning(home, 1, QStringLiteral("heavy"));

        // Once the first has ended, its lock has ended with it: the board is free again.
        const StationRun third = runStation(home, flashing(QStringLiteral("bravo"), onThatPort));
        QVERIFY(third.finished);
        // The same command as the one refused before; the only difference is that the first
        // station has ended.
        QCOMPARE(third.exitCode, 0);
        expectBoardRunning(home, 1, QStringLiteral("bravo"));
    }

    // Two stations in station mode on one bench, as two windows or a window and a service would be: a
    // board plugged in is flashed by one of them, and the other says so instead of running its tool.
    void twoStationsInStationModeFlashAPluggedBoardOnce()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        const QString image = BenchHome::firmwarePath(QStringLiteral("heavy"));
        const auto first = startStation(home, {QStringLiteral("--image"), image, QStringLiteral("--json")});
        const auto second = startStation(home, {QStringLiteral("--image"), image, QStringLiteral("--json")});
        EventStream firstEvents{*first};
        EventStream secondEvents{*second};
        // Both stations have to be ready before the board is plugged in, so that both see it
        // arrive and try for it.
        for (EventStream* stream : {&firstEvents, &secondEvents}) {
            stream->waitFor(QStringLiteral("ready"));
            if (QTest::currentTestFailed())
                return;
        }

        QVERIFY(home.plugInBoard(1));
        QList<QJsonObject> ends;
        // Waiting on one stream after the other loses nothing: what the second station prints
        // meanwhile stays with its QProcess until it is read.
        for (EventStream* stream : {&firstEvents, &secondEvents}) {
            stream->waitFor(QStringLiteral("ended"));
            if (QTest::currentTestFailed())
                return;
            for (const QJsonObject& event : std::as_const(stream->events)) {
                if (event.value(QStringLiteral("event")).toString() == QStringLiteral("ended"))
                    ends << event;
            }
        }
        // Both are signalled before either is waited for, so they wind down side by side.
        for (const auto& station : {first.get(), second.get()})
            ::kill(pid_t(station->processId()), SIGINT);
        QVERIFY(finish(*first, waitMs));
        QVERIFY(finish(*second, waitMs));

        QCOMPARE(ends.size(), 2);
        const QString busy = FirmwareUpload::portBusyReason(home.boardPort(1));
        // Which station gets the board is not fixed, so the ends of both are pooled and counted by
        // result and reason. An event without a reason gives an empty string here, which is what
        // the Done end is expected to have.
        const auto endedWith = [&ends](const QString& result, const QString& reason) {
            return std::count_if(ends.cbegin(), ends.cend(), [&](const QJsonObject& event) {
                return event.value(QStringLiteral("result")).toString() == result &&
                       event.value(QStringLiteral("reason")).toString() == reason;
            });
        };
        QCOMPARE(endedWith(QStringLiteral("Done"), QString()), 1);
        QCOMPARE(endedWith(QStringLiteral("Failed"), busy), 1);
        const QList<UploadRecord> written = records(home);
        QCOMPARE(written.size(), 2);
        // One of the two lines is Done, so the board was flashed once; the other is the refusal.
        QCOMPARE(
            std::count_if(written.cbegin(), written.cend(),
                          [](const UploadRecord& record) { return record.outcome == UploadOutcome::Done; }),
            1);
        expectBoardRunning(home, 1, QStringLiteral("heavy"));
    }

    // Two stations on the bench flash in station mode and send as they go, while a third program feeds
    // 10,000 records at once into the same fleet store: every line of each is there, in its order.
    void twoStationsAndAFeederIntoOneFleetStore()
    {
        QString why;
        const auto database = TestDatabase::create(&why);
        // create() gives null when no database could be made, with the cause in `why`, which then
        // becomes the failure message.
        QVERIFY2(database, qPrintable(why));
        BenchHome home;
        QVERIFY(home.installCore());
        const QString image = BenchHome::firmwarePath(QStringLiteral("heavy"));
        const QStringList names{QStringLiteral("bench-a"), QStringLiteral("bench-b")};
        // Shared pointers because QList needs elements it can copy, which unique_ptr is not.
        // Declared before the streams, the processes outlive the references the streams hold.
        QList<std::shared_ptr<QProcess>> stations;
        QList<std::shared_ptr<EventStream>> streams;
        for (const QString& name : names) {
            // One record folder for each station: the fleet store is what they share, and their
            // lines are compared with it one station at a time below.
            const QString folder = home.scratchPath() + QStringLiteral("/record-") + name;
            stations.append(
                startStation(home, {QStringLiteral("--image"), image, QStringLiteral("--json"),
                                    QStringLiteral("--record"), folder, QStringLiteral("--station-name"),
                                    name, QStringLiteral("--fleet"), database->uri()}));
            // The stream refers to the process on the heap and not to the list's element, so the
            // list may grow without harm.
            streams.append(std::make_shared<EventStream>(EventStream{*stations.last()}));
        }
        for (const auto& stream : streams) {
            stream->waitFor(QStringLiteral("ready"));
            if (QTest::currentTestFailed())
                return;
        }
        QTemporaryDir fed;
        QProcess writer;
        writer.start(QStringLiteral(FLEET_FEEDER), {QStringLiteral("write"), fed.path(),
                                                    QStringLiteral("10000"), QStringLiteral("feeder")});
        // The 10,000 records are written to the end first, so that the feeder started next can
        // send from the outset.
        QVERIFY(writer.waitForFinished(waitMs));
        QProcess feeder;
        // Deliberately not waited for here: it has to be sending while the stations flash and send
        // their own lines.
        feeder.start(QStringLiteral(FLEET_FEEDER),
                     {QStringLiteral("send"), fed.path(), database->uri(), QStringLiteral("feeder")});
        QVERIFY(home.plugInBoards(2));
        for (const auto& stream : streams) {
            // Each station reports an end for both boards, either a flash of its own or a refusal
            // because the other holds the port; hence 2.
            stream->waitFor(QStringLiteral("ended"), 2);
            if (QTest::currentTestFailed())
                return;
        }
        // waitForFinished() returns false for a process that has already ended, so the state is
        // asked first.
        QVERIFY(feeder.state() == QProcess::NotRunning || feeder.waitForFinished(uploadsMs));
        // The feeder's report that no record is left waiting to be sent.
        QCOMPARE(feeder.readAllStandardOutput(), QByteArray("waiting 0\n"));
        // Ordered by sequence, so comparing with the file's ids checks the order and not just that
        // the lines are there.
        const auto idsOf = [&database](const QString& station) {
            QStringList ids;
            for (const QVariantList& row : database->rows(
                     QStringLiteral("SELECT id::text FROM uploads WHERE station = '%1' ORDER BY sequence")
                         .arg(station)))
                ids << row.first().toString();
            return ids;
        };
        for (const QString& name : names) {
            QStringList written;
            QFile file(home.scratchPath() + QStringLiteral("/record-") + name +
                       QStringLiteral("/uploads.jsonl"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            for (const QByteArray& line : file.readAll().split('\n')) {
                // Pieces that are not a record, such as the empty one after the last newline, give
                // no value and are passed over.
                if (const std::optional<UploadRecord> record = UploadRecord::fromJsonLine(line))
                    written << record->id;
            }
            // Two boards, so two lines for each station, whether it flashed them or was refused.
            QCOMPARE(written.size(), 2);
            // Sent as they were written, while the station runs on.
            QTRY_COMPARE_WITH_TIMEOUT(idsOf(name), written, waitMs);
        }
        QCOMPARE(idsOf(QStringLiteral("feeder")).size(), 10000);
        // The stations end only now; the lines compared above were in the store while they still
        // ran.
        for (const auto& station : stations)
            ::kill(pid_t(station->processId()), SIGINT);
        for (const auto& station : stations)
            QVERIFY(finish(*station, waitMs));
    }

    void aRefusedImageRunsNothing()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoard(1));
        const QString image = home.scratchPath() + QStringLiteral("/broken.hex");
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The leading 10 announces 16 data bytes, but after the eight header digits only four
        // bytes follow, so the line cannot be a complete Intel HEX record.
        file.write(":10000000FFFFFFFF\n");
        file.close();
        const StationRun run =
            runStation(home, {QStringLiteral("--image"), image, QStringLiteral("--once")}, waitMs);
        QVERIFY(run.finished);
        // 2 stands for an image or job that was refused, as in aRefusedJobRunsNothing(); runs that
        // started and then failed end with 1.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errors.startsWith(QStringLiteral("The image cannot be uploaded: ")),
                 qPrintable(run.errors));
        // Nothing on standard output and no record file: the run stopped before it came to the
        // board.
        QCOMPARE(run.output, QString());
        QVERIFY(!QFile::exists(recordFolder(home) + QStringLiteral("/uploads.jsonl")));
    }

    // A job names the image and the options; the flags given beside it override them, and the line that
    // says the station is under way names the job and those flags.
    void aJobRunsWithTheFlagsBesideItOverridingIt()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoard(1));
        const QString job = home.scratchPath() + QStringLiteral("/line.vfjob");
        // Both settings are chosen to clash with the flags: the job says no retries where
        // --retries says 1, and names another record folder than the --record that startStation()
        // adds.
        writeJobFile(job,
                     jobFields(QStringLiteral("Bench line"), BenchHome::firmwarePath(QStringLiteral("bravo")),
                               {{"retries", 0},
                                {"record", QJsonObject{{"folder", home.scratchPath() + "/job-record"}}}}));
        const StationRun run = runStation(home, {QStringLiteral("--job"), job, QStringLiteral("--once"),
                                                 QStringLiteral("--retries"), QStringLiteral("1")});
        QVERIFY(run.finished);
        const QString& output = run.output;
        QVERIFY2(run.succeeded(), qPrintable(run.said()));
        // --record is listed although the case does not give it, because startStation() adds it
        // and it counts as given beside the job. Of each hash the first 12 hex digits are shown.
        const QString ready =
            QStringLiteral("Uploading bench-bravo.hex to the boards present, by the job \"Bench "
                           "line\" (job file SHA-256 %1); given beside the job: --retries 1, "
                           "--record %2\n")
                .arg(sha256OfFile(job).left(12), recordFolder(home));
        QVERIFY2(output.contains(ready), qPrintable(output));
        // The first line says what the run goes by: the job, its image, and the flags that override it.
        const QString image = BenchHome::firmwarePath(QStringLiteral("bravo"));
        // The values shown are the ones in force, retries 1 and not the job's 0. The record folder
        // stands twice, once as the setting and once as the flag, so %3 is used twice.
        const QString first =
            QStringLiteral("Job \"Bench line\" (job file SHA-256 %1): bench-bravo.hex (SHA-256 %2), "
                           "retries 1, record in %3; given beside the job: --retries 1, --record %3\n")
                .arg(sha256OfFile(job).left(12), sha256OfFile(image).left(12), recordFolder(home));
        QVERIFY2(output.startsWith(first), qPrintable(output));

        const QList<UploadRecord> written = records(home);
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().outcome, UploadOutcome::Done);
        QCOMPARE(written.first().jobName, QStringLiteral("Bench line"));
        // The full hash is recorded where the text shows 12 digits, so a record line can be
        // matched to the exact job file.
        QCOMPARE(written.first().jobSha256, sha256OfFile(job));
        // One try and the one retry the flag allows; with the job's own 0 this would be 1.
        QCOMPARE(written.first().attempts, 2);
        // The folder the job names must not even be made, since the flag replaced it before
        // anything was written.
        QVERIFY(!QFileInfo::exists(home.scratchPath() + QStringLiteral("/job-record")));
        expectBoardRunning(home, 1, QStringLiteral("bravo"));
    }

    // The job's own numbers and check: the board gets the pool's first number, the firmware running on it
    // says it, and the record line names the job beside the number and the check that passed on it.
    void aJobsSerialNumbersAndBootCheckGoWithIt()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoard(1));
        const QString job = serialJob(home);
        const StationRun run = runStation(home, {QStringLiteral("--job"), job, QStringLiteral("--once")});
        QVERIFY(run.finished);
        QVERIFY2(run.succeeded(), qPrintable(run.said()));
        // The check was asked for by the job alone, as there is no --check-pattern on this command
        // line.
        QVERIFY2(run.output.contains(home.boardPort(1) + QStringLiteral(": Checking\n")),
                 qPrintable(run.output));

        const QList<QJsonObject> lines = recordLines(home);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value("outcome").toString(), QStringLiteral("done"));
        QCOMPARE(lines.first().value("job").toString(), QStringLiteral("Serial line"));
        QCOMPARE(lines.first().value("jobSha256").toString(), sha256OfFile(job));
        // Recorded as text, in the form the board prints after "serial=".
        QCOMPARE(lines.first().value("flashedSerial").toString(), QStringLiteral("305419896"));
        QCOMPARE(lines.first().value("bootCheck").toString(), QStringLiteral("passed"));
        QCOMPARE(lines.first().value("bootCheckLine").toString(), QStringLiteral("serial=305419896"));
        // This file is the simulated board's memory, so it shows what was written without relying
        // on what the station reports.
        const QByteArray flash = fileBytes(home.scratchPath() + QStringLiteral("/mega2560-flash-1.bin"));
        QCOMPARE(flash.mid(0x3D000, 4), QByteArray::fromHex("78563412"));
        QVERIFY2(leftBehind(home).isEmpty(), qPrintable(leftBehind(home).join(u'\n')));
    }

    // A section given beside the job replaces the job's as a whole, and the run's first line says so; the
    // job's other sections still hold.
    void aSectionGivenBesideTheJobReplacesTheJobs_data()
    {
        QTest::addColumn<QStringList>("beside");
        QTest::addColumn<QString>("echoed");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("checkLine");
        // Replaces the check and leaves the numbers, so the board still gets the job's first one,
        // 305419896. Its passing line is now the greeting, where the job's own pattern would have
        // asked for the serial line.
        QTest::newRow("boot check") << QStringList{"--check-pattern", "^bench firmware alpha$",
                                                   "--check-seconds", "5"}
                                    << "--check-pattern ^bench firmware alpha$, --check-seconds 5"
                                    << "305419896"
                                    << "bench firmware alpha";
        // Replaces the numbers and leaves the check. The pool 7 to 7 with width 8 and prefix VT-
        // gives VT-00000007, and the job's pattern, filled with that number, expects
        // serial=VT-00000007. The flags are echoed in the program's order: first and last come
        // before width and prefix, although they are given after them here.
        QTest::newRow("serial numbers")
            << QStringList{"--serial-address", "0x3D000", "--serial-format", "ascii", "--serial-width", "8",
                           "--serial-prefix",  "VT-",     "--serial-first",  "7",     "--serial-last",  "7"}
            << "--serial-address 0x3D000, --serial-format ascii, --serial-first 7, --serial-last 7, "
               "--serial-width 8, --serial-prefix VT-"
            << "VT-00000007"
            << "serial=VT-00000007";
    }

    void aSectionGivenBesideTheJobReplacesTheJobs()
    {
        QFETCH(QStringList, beside);
        QFETCH(QString, echoed);
        QFETCH(QString, serial);
        QFETCH(QString, checkLine);
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoard(1));
        const QString job = serialJob(home);
        const StationRun run =
            runStation(home, QStringList{QStringLiteral("--job"), job, QStringLiteral("--once")} + beside);
        QVERIFY(run.finished);
        QVERIFY2(run.succeeded(), qPrintable(run.said()));
        // Only the first line is looked at, since that is where the run says what it goes by.
        const QString first = run.output.section(u'\n', 0, 0);
        QVERIFY2(first.startsWith(QStringLiteral("Job \"Serial line\"")), qPrintable(run.output));
        QVERIFY2(
            first.endsWith(
                QStringLiteral("; given beside the job: --record %1, %2").arg(recordFolder(home), echoed)),
            qPrintable(first));

        const QList<QJsonObject> lines = recordLines(home);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value("outcome").toString(), QStringLiteral("done"));
        QCOMPARE(lines.first().value("job").toString(), QStringLiteral("Serial line"));
        QCOMPARE(lines.first().value("flashedSerial").toString(), serial);
        QCOMPARE(lines.first().value("bootCheck").toString(), QStringLiteral("passed"));
        QCOMPARE(lines.first().value("bootCheckLine").toString(), checkLine);
    }

    void aRefusedJobRunsNothing()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoard(1));
        const QString job = home.scratchPath() + QStringLiteral("/line.vfjob");
        const QString image = BenchHome::firmwarePath(QStringLiteral("bravo"));
        QJsonObject fields = jobFields(QStringLiteral("Bench line"), image);
        // insert() replaces the image entry that jobFields() made, so the job now names the right
        // file with a hash that is not the file's.
        fields.insert("image", QJsonObject{{"path", image}, {"sha256", QString(64, u'0')}});
        writeJobFile(job, fields);
        const StationRun run =
            runStation(home, {QStringLiteral("--job"), job, QStringLiteral("--once")}, waitMs);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 2);
        // The message gives both hashes in full, the image's own and the one the job expects, and
        // nothing else may be on standard error.
        QCOMPARE(run.errors,
                 QStringLiteral(
                     "The job file %1 cannot be used: its image %2 has SHA-256 %3, but the job expects %4.\n")
                     .arg(job, image, sha256OfFile(image), QString(64, u'0')));
        QCOMPARE(run.output, QString());
        QVERIFY(!QFile::exists(recordFolder(home) + QStringLiteral("/uploads.jsonl")));
    }

    void stationModeFlashesEachBoardPluggedInUntilInterrupted()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        auto [station, stream] = startWatchedStation(home, flashing(QStringLiteral("heavy"), {}));
        if (QTest::currentTestFailed())
            return;
        // A reference and not a copy, so events read later show up in it too.
        const QList<QJsonObject>& events = stream.events;

        QVERIFY(home.plugInBoard(1));
        stream.waitForResult(QStringLiteral("Done"));
        if (QTest::currentTestFailed())
            return;
        home.unplugBoard(1);
        // The station must have seen the board leave before it comes back, or the two could pass
        // for one uninterrupted stay.
        stream.waitFor(QStringLiteral("unplugged"));
        QVERIFY(home.plugInBoard(1));
        // Plugged in again, the board is flashed again; the interrupt comes while it writes.
        stream.waitForPhase(QStringLiteral("Writing"), 2);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(endBySignal(*station, SIGINT));
        stream.read();
        QCOMPARE(station->exitStatus(), QProcess::NormalExit);
        // 128 plus 2, SIGINT.
        QCOMPARE(station->exitCode(), 130);
        QVERIFY2(leftBehind(home).isEmpty(), qPrintable(leftBehind(home).join(u'\n')));

        const QList<UploadRecord> written = records(home);
        QCOMPARE(written.size(), 2);
        // The first stay's upload was finished and keeps its Done; the interrupt cancelled just
        // the one under way.
        QCOMPARE(written.at(0).outcome, UploadOutcome::Done);
        QCOMPARE(written.at(1).outcome, UploadOutcome::Cancelled);

        // The fields the README lists, on the events that carry them.
        const QString port = home.boardPort(1);
        // A single board was used, so every event that names a port must name this one. Kinds not
        // listed are checked for their time alone.
        for (const QJsonObject& event : std::as_const(events)) {
            QVERIFY(QDateTime::fromString(event.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs)
                        .isValid());
            const QString kind = event.value(QStringLiteral("event")).toString();
            if (kind == QStringLiteral("plugged") || kind == QStringLiteral("started") ||
                kind == QStringLiteral("phase") || kind == QStringLiteral("ended"))
                QCOMPARE(event.value(QStringLiteral("port")).toString(), port);
            if (kind == QStringLiteral("plugged") || kind == QStringLiteral("started"))
                QCOMPARE(event.value(QStringLiteral("serialNumber")).toString(),
                         BenchHome::boardSerialNumber(1));
            if (kind == QStringLiteral("started"))
                QCOMPARE(event.value(QStringLiteral("image")).toString(), QStringLiteral("bench-heavy.hex"));
            if (kind == QStringLiteral("ended"))
                QVERIFY(event.value(QStringLiteral("seconds")).toDouble() > 0);
        }
        // Two starts, one for each time the board was plugged in.
        QVERIFY(hasEvent(events, QStringLiteral("started"), {}, {}, 2));
        QVERIFY(
            hasEvent(events, QStringLiteral("ended"), QStringLiteral("result"), QStringLiteral("Cancelled")));
        // One upload was done and one cancelled. An interrupted upload counts as cancelled and not
        // as failed.
        const QJsonObject summary = events.last();
        QCOMPARE(summary.value(QStringLiteral("event")).toString(), QStringLiteral("summary"));
        QCOMPARE(summary.value(QStringLiteral("done")).toInt(), 1);
        QCOMPARE(summary.value(QStringLiteral("cancelled")).toInt(), 1);
        QCOMPARE(summary.value(QStringLiteral("failed")).toInt(), 0);
    }

    // Every board its own number: two boards plugged in one after the other get consecutive numbers of
    // the pool, each board's flash holds its number where the scheme puts it, the firmware running on it
    // says it, and the record tells both; a third board finds the pool empty and the station ends with 1.
    void eachBoardGetsTheNextSerialNumberUntilThePoolIsEmpty_data()
    {
        QTest::addColumn<QStringList>("serialArguments");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QList<QByteArray>>("flashBytes");
        QTest::addColumn<QString>("emptyPool");
        // The pool 41 to 42 at width 8 gives three characters of prefix and eight digits, so 11
        // bytes of flash: VT-00000041 and VT-00000042.
        QTest::newRow("ascii with a prefix")
            << QStringList{"--serial-format", "ascii", "--serial-width", "8", "--serial-prefix", "VT-",
                           "--serial-first",  "41",    "--serial-last",  "42"}
            << QStringList{"VT-00000041", "VT-00000042"} << QList<QByteArray>{"VT-00000041", "VT-00000042"}
            << "No serial numbers are left in the pool 41 to 42.";
        // 305419897 is 0x12345679. Stored lowest byte first, it differs from the number before it
        // in its first byte: 79 56 34 12 after 78 56 34 12.
        QTest::newRow("uint32le") << QStringList{"--serial-format", "uint32le",      "--serial-first",
                                                 "305419896",       "--serial-last", "305419897"}
                                  << QStringList{"305419896", "305419897"}
                                  << QList<QByteArray>{QByteArray::fromHex("78563412"),
                                                       QByteArray::fromHex("79563412")}
                                  << "No serial numbers are left in the pool 305419896 to 305419897.";
    }
    void eachBoardGetsTheNextSerialNumberUntilThePoolIsEmpty()
    {
        QFETCH(QStringList, serialArguments);
        QFETCH(QStringList, numbers);
        QFETCH(QList<QByteArray>, flashBytes);
        QFETCH(QString, emptyPool);
        // The same address as the text given to the program below; the two have to be changed
        // together.
        constexpr qint64 serialAddress = 0x3D000;
        BenchHome home;
        QVERIFY(home.installCore());
        const QString image = BenchHome::firmwarePath(QStringLiteral("alpha"));
        auto [station, stream] = startWatchedStation(
            home, flashing(QStringLiteral("alpha"),
                           QStringList{QStringLiteral("--serial-address"), QStringLiteral("0x3D000")} +
                               serialArguments));
        if (QTest::currentTestFailed())
            return;
        // The second board is plugged in only after the first is done, so board 1 gets the first
        // number and board 2 the second. The loop's counter serves as the count because Done
        // events are counted from the station's start.
        for (int board = 1; board <= 2; ++board) {
            QVERIFY(home.plugInBoard(board));
            stream.waitForResult(QStringLiteral("Done"), board);
            if (QTest::currentTestFailed())
                return;
        }
        // Its board's own number, on its flash and on its serial port.
        for (int board = 1; board <= 2; ++board) {
            // Lists count from 0 and boards from 1, hence board - 1. The line break belongs to the
            // expected text, so a longer number that merely starts the same does not pass.
            const QByteArray said =
                expectBoardToSay(home, board, "serial=" + numbers.at(board - 1).toLatin1() + "\r\n");
            if (QTest::currentTestFailed())
                return;
            QVERIFY(said.contains(BenchHome::firmwareGreeting(QStringLiteral("alpha"))));
            home.unplugBoard(board);
            const QByteArray flash =
                fileBytes(home.scratchPath() + QStringLiteral("/mega2560-flash-%1.bin").arg(board));
            // Compares as many bytes as the number takes, 11 for the text form and 4 for uint32le.
            QCOMPARE(flash.mid(serialAddress, flashBytes.at(board - 1).size()), flashBytes.at(board - 1));
        }
        QList<UploadRecord> written = records(home);
        QCOMPARE(written.size(), 2);
        // Sorted by number, so that each record stands at the same index as its entry in
        // `numbers`. Both numbers of a row have the same length, so sorting them as text gives
        // their numeric order.
        std::ranges::sort(written, {}, &UploadRecord::flashedSerial);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(written.at(i).outcome, UploadOutcome::Done);
            QCOMPARE(written.at(i).flashedSerial, numbers.at(i));
            // The record keeps two hashes: that of the chosen file, the same for both boards, and
            // that of the image with the board's number put in. The second is 64 hex digits long
            // and differs from the file's and from the other board's.
            QCOMPARE(written.at(i).imageSha256, sha256OfFile(image));
            QCOMPARE(written.at(i).patchedSha256.size(), 64);
            QVERIFY(written.at(i).patchedSha256 != written.at(i).imageSha256);
        }
        QVERIFY(written.at(0).patchedSha256 != written.at(1).patchedSha256);
        for (const QString& number : numbers)
            QVERIFY2(
                hasEvent(stream.events, QStringLiteral("ended"), QStringLiteral("flashedSerial"), number),
                qPrintable(number));

        // The pool held two numbers and both are used, so this board finds none.
        QVERIFY(home.plugInBoard(3));
        // No signal is sent; the empty pool has to end the station by itself.
        QVERIFY(finish(*station, uploadsMs));
        stream.read();
        QCOMPARE(station->exitStatus(), QProcess::NormalExit);
        QCOMPARE(station->exitCode(), 1);
        QVERIFY2(hasEvent(stream.events, QStringLiteral("problem"), QStringLiteral("reason"), emptyPool),
                 qPrintable(emptyPool));
        // Nothing of the third board's upload ran: it was refused before the tool.
        QCOMPARE(records(home).size(), 3);
        // The refused board still gets a record line, with the reason and without a number.
        QCOMPARE(records(home).last().flashedSerial, QString());
        QCOMPARE(records(home).last().failureReason, emptyPool);
        QVERIFY2(leftBehind(home).isEmpty(), qPrintable(leftBehind(home).join(u'\n')));
    }

    // A pool an earlier run used up: the station says so and ends with 1 before any board is touched.
    void aPoolWithNothingLeftEndsTheRunAtOnce()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        // First and last are both 7, so the pool holds a single number and one use empties it.
        SerialNumberScheme scheme;
        scheme.address = 0x3D000;
        scheme.first = 7;
        scheme.last = 7;
        // Set up on the folder that startStation() passes as --record, so the station finds this
        // use there. The flags below have to describe the same address and range.
        SerialPool earlier(scheme, recordFolder(home));
        // The number is first reserved and then used up, in that order; use() returns no value
        // when it has nothing to complain about.
        QCOMPARE(earlier.reserve().number, std::optional<quint64>(7));
        QCOMPARE(earlier.use(7), std::nullopt);
        // A board is there to be flashed, so the missing record line below shows a refusal and not
        // an empty bench.
        QVERIFY(home.plugInBoard(1));
        const StationRun run =
            runStation(home,
                       flashing(QStringLiteral("alpha"),
                                {QStringLiteral("--once"), QStringLiteral("--serial-address"),
                                 QStringLiteral("0x3D000"), QStringLiteral("--serial-format"),
                                 QStringLiteral("uint32le"), QStringLiteral("--serial-first"),
                                 QStringLiteral("7"), QStringLiteral("--serial-last"), QStringLiteral("7")}),
                       waitMs);
        QVERIFY(run.finished);
        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 1);
        // The channels are joined because the case is about the station saying this, not about
        // where.
        const QString said = run.errors + run.output;
        QVERIFY2(said.contains(QStringLiteral("No serial numbers are left in the pool 7 to 7.\n")),
                 qPrintable(said));
        QCOMPARE(records(home).size(), 0);
    }

    // A build rewrites the image mid-shift: the board plugged in next waits, and `kill -USR1` as the
    // problem line says takes the new image without restarting the station.
    void aChangedImageIsUsedOnSigusr1()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        const QString image = home.scratchPath() + QStringLiteral("/station.hex");
        const QByteArray bravo = fileBytes(BenchHome::firmwarePath(QStringLiteral("bravo")));
        // Empty bytes would mean that the firmware could not be read; the rewrite below would then
        // put an empty image in place.
        QVERIFY(!bravo.isEmpty());
        replaceFile(image, fileBytes(BenchHome::firmwarePath(QStringLiteral("alpha"))));
        auto [station, stream] = startWatchedStation(home, {QStringLiteral("--image"), image});
        if (QTest::currentTestFailed())
            return;
        // Kept in a variable because it is both signalled and part of the text the station is
        // expected to print.
        const pid_t pid = pid_t(station->processId());
        const QList<QJsonObject>& events = stream.events;
        QVERIFY(home.plugInBoard(1));
        stream.waitForResult(QStringLiteral("Done"));
        if (QTest::currentTestFailed())
            return;

        replaceFile(image, bravo);
        // The message has to carry the station's real process number, so that the command in it
        // can be used as it stands.
        const QString told =
            image + QStringLiteral(" changed on disk; boards plugged in from now on wait until "
                                   "the changed image is used: send SIGUSR1 (kill -USR1 %1) to "
                                   "use it.")
                        .arg(pid);
        stream.waitForProblem(told);
        if (QTest::currentTestFailed())
            return;
        home.unplugBoard(1);
        stream.waitFor(QStringLiteral("unplugged"));
        QVERIFY(home.plugInBoard(1));
        // The second arrival has to be reported before the quiet wait starts; otherwise the
        // station might not have noticed the board yet, and no upload would prove nothing.
        stream.waitFor(QStringLiteral("plugged"), 2);
        // Gives an upload that should not happen 1.5 s to start; read() then fetches what was
        // printed meanwhile.
        QTest::qWait(1500);
        stream.read();
        // One start is there from alpha's upload; a second would mean that the waiting board was
        // flashed before the confirmation.
        QVERIFY(!hasEvent(events, QStringLiteral("started"), {}, {}, 2));

        QCOMPARE(::kill(pid, SIGUSR1), 0);
        const QString bravoSha = sha256OfFile(BenchHome::firmwarePath(QStringLiteral("bravo")));
        stream.waitFor(QStringLiteral("confirmed"), QStringLiteral("sha256"), bravoSha, 1);
        // The board is not plugged in again: the confirmation alone has to release it.
        stream.waitForResult(QStringLiteral("Done"), 2);
        if (QTest::currentTestFailed())
            return;
        // The event is certain to be found, as the wait for it has passed and the check above has
        // returned otherwise, so the iterator can be dereferenced.
        const auto confirmed = std::find_if(events.cbegin(), events.cend(), [](const QJsonObject& event) {
            return event.value(QStringLiteral("event")).toString() == QStringLiteral("confirmed");
        });
        // The confirmation names the size of the new content under the unchanged file name, so the
        // two together tell which image was taken.
        QCOMPARE(confirmed->value(QStringLiteral("bytes")).toInteger(), bravo.size());
        QCOMPARE(confirmed->value(QStringLiteral("image")).toString(), QStringLiteral("station.hex"));
        expectBoardRunning(home, 1, QStringLiteral("bravo"));

        QVERIFY(endBySignal(*station, SIGTERM));
        QCOMPARE(station->exitStatus(), QProcess::NormalExit);
        QCOMPARE(station->exitCode(), 143);
        QVERIFY2(leftBehind(home).isEmpty(), qPrintable(leftBehind(home).join(u'\n')));
        const QList<UploadRecord> written = records(home);
        QCOMPARE(written.size(), 2);
        QCOMPARE(written.at(1).outcome, UploadOutcome::Done);
        QCOMPARE(written.at(1).imageSha256, bravoSha);
        // The first board's line keeps the hash of the image it was flashed with; taking the new
        // one does not alter it.
        QVERIFY(written.at(0).imageSha256 != bravoSha);
    }
};

QTEST_GUILESS_MAIN(HeadlessStationTest)
#include "tst_HeadlessStation.moc"
