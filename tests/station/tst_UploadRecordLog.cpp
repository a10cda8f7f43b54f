/*
 * The tests append upload records to the `uploads.jsonl` of a fresh temporary folder, then read
 * the file back as raw bytes or parsed lines. Most drive UploadRecordLog in-process, some with a
 * write function of their own that plays a full disk. One goes through UploadRecorder, whose
 * answers arrive by callback, and two start separate writer processes to meet a real size limit, a
 * kill and writers side by side. What they check throughout is that a failed or interrupted append
 * leaves whole lines behind and that numbering goes on without a gap.
 */
#include "station/UploadRecordLog.h"
#include "station/UploadRecorder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

UploadRecord recordFor(const QString& image)
{
    UploadRecord record;
    // The time is taken at each call, so a test that compares bytes needs the same record, or one
    // made with the same time.
    record.time = QDateTime::currentDateTime();
    record.imageFileName = image;
    record.imageSize = 100;
    // A SHA-256 written in hex has 64 digits.
    record.imageSha256 = QString(64, u'0');
    record.port = QStringLiteral("/dev/ttyACM0");
    record.outcome = UploadOutcome::Done;
    record.exitCode = 0;
    record.durationSeconds = 1.5;
    return record;
}

// The line as the log writes it: numbered one more than the line before.
QByteArray numberedLine(UploadRecord record, qint64 sequence)
{
    // The record came in by value, so the caller's copy keeps its own number.
    record.sequence = sequence;
    return record.toJsonLine();
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A missing file and an empty one both give empty bytes; a test that must tell them apart has
    // to ask for the file's existence itself.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table instead,
// and the test of the same name runs once per row.
class UploadRecordLogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void appendsWholeLinesAndKeepsWhatWasThere()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        // The data folder does not exist yet on a first launch.
        const UploadRecordLog log(data.filePath(QStringLiteral("Vantrel/Vantrel Firmware Uploader")));
        QCOMPARE(log.filePath(), log.folder() + QStringLiteral("/uploads.jsonl"));

        // Kept in a variable because the expected line below must carry the same time as the
        // appended one.
        const UploadRecord first = recordFor(QStringLiteral("first.hex"));
        QCOMPARE(log.append(first), std::nullopt);
        const QByteArray afterFirst = contents(log.filePath());
        QCOMPARE(afterFirst, numberedLine(first, 1));
        QCOMPARE(log.append(recordFor(QStringLiteral("second.hex"))), std::nullopt);
        const QByteArray afterSecond = contents(log.filePath());
        // The second append may only add to the file: the bytes of the first line must still be
        // there unchanged.
        QVERIFY(afterSecond.startsWith(afterFirst));
        const QList<QByteArray> lines = afterSecond.split('\n');
        // Two lines that each end in a line feed split into three pieces, the last one empty. A
        // missing final line feed would give two.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[2].isEmpty());
        QCOMPARE(UploadRecord::fromJsonLine(lines[0])->imageFileName, QStringLiteral("first.hex"));
        QCOMPARE(UploadRecord::fromJsonLine(lines[1])->imageFileName, QStringLiteral("second.hex"));
        QCOMPARE(UploadRecord::fromJsonLine(lines[1])->sequence, 2);
    }

    // The number of the next line: one more than the last numbered line, where lines without a number
    // (older ones, unreadable ones) count by their place.
    void sequenceAfter_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("next");
        const QByteArray old = recordFor(QStringLiteral("old.hex")).toJsonLine();
        QTest::newRow("an empty record") << QByteArray() << qint64(1);
        // Each old line brings its own line feed, so the extra one makes an empty line. The answer
        // 4 shows that three records were counted and the empty line was not.
        QTest::newRow("three old lines") << old + old + "\n" + old << qint64(4);
        // The number wins over the place: the last line is second in the text but carries 40, so
        // 41 follows.
        QTest::newRow("numbered last") << old + numberedLine(recordFor(QStringLiteral("a.hex")), 40) << qint64(41);
        // The cut line has no readable number and counts as 8, the place after 7, so the next is
        // 9.
        QTest::newRow("numbered, then a cut line")
            << numberedLine(recordFor(QStringLiteral("a.hex")), 7) + "{\"time\":\"20" << qint64(9);
        // The two old lines count as 8 and 9 after the numbered 7, so the next is 10.
        QTest::newRow("numbered, then two old") << numberedLine(recordFor(QStringLiteral("a.hex")), 7) + old + old
                                                << qint64(10);
    }

    void sequenceAfter()
    {
        QFETCH(QByteArray, text);
        QTEST(UploadRecordLog::sequenceAfter(text), "next");
    }

    void failureGivesAReason_data()
    {
        // The setup word picks the obstacle that the test builds; reasonStart tells whether making
        // the folder or opening the file is the step that must fail.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reasonStart");
        // Cases that hold for root too, since the test command may run as root.
        QTest::newRow("folder under a plain file") << "file"
                                                   << "Could not create the folder of the upload record";
        QTest::newRow("record file is a folder") << "directory"
                                                 << "Could not open the upload record";
        // Never opened: opening a pipe would wait for a reader for good, a device may do anything.
        QTest::newRow("record file is a pipe") << "fifo"
                                               << "Could not open the upload record";
        QTest::newRow("record file links to a pipe") << "link to fifo"
                                                     << "Could not open the upload record";
        // This row's word has no branch of its own in the test: it is handled by the final else.
        QTest::newRow("record file links to a device") << "device"
                                                       << "Could not open the upload record";
    }

    void failureGivesAReason()
    {
        QFETCH(QString, setup);
        QFETCH(QString, reasonStart);
        QTemporaryDir data;
        QVERIFY(data.isValid());
        QString folder = data.path();
        if (setup == u"file") {
            QFile blocker(data.filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            // A path that goes through a plain file cannot be created, whatever rights the user
            // has.
            folder = blocker.fileName() + QStringLiteral("/data");
        } else if (setup == u"directory") {
            QVERIFY(QDir(folder).mkdir(UploadRecordLog::fileName()));
        } else if (setup == u"fifo") {
            // mkfifo is a system call wrapper that wants the name as bytes in the file system's
            // encoding, and returns 0 on success.
            QCOMPARE(
                ::mkfifo(QFile::encodeName(data.filePath(UploadRecordLog::fileName())).constData(), 0644), 0);
        } else if (setup == u"link to fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(data.filePath(QStringLiteral("pipe"))).constData(), 0644), 0);
            QVERIFY(QFile::link(data.filePath(QStringLiteral("pipe")),
                                data.filePath(UploadRecordLog::fileName())));
        } else {
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), data.filePath(UploadRecordLog::fileName())));
        }
        QElapsedTimer clock;
        clock.start();
        const std::optional<QString> reason =
            UploadRecordLog(folder).append(recordFor(QStringLiteral("a.hex")));
        QVERIFY2(clock.elapsed() < 2000, "the append waited");
        QVERIFY(reason.has_value());
        // The check before this one leaves the test when there is no reason, so the optional holds
        // a value here.
        QVERIFY2(reason->startsWith(reasonStart), qPrintable(*reason));
        // In the "file" row the append fails at the folder, before it gets to look at the record
        // file, so its reason ends differently.
        if (setup != u"file")
            QVERIFY2(reason->endsWith(u"not a regular file"), qPrintable(*reason));
        // The reason names the place, so the operator can go and look.
        QVERIFY2(reason->contains(folder), qPrintable(*reason));
    }

    // A disk that fills up in the middle of a line: what was written of it is taken back, and once there
    // is room again the next line starts on a line of its own.
    void aLineNotWrittenWholeIsTakenBack_data()
    {
        QTest::addColumn<qint64>("room");  // bytes the disk takes of the second line
        QTest::addColumn<bool>("saysWhy"); // the write ends with ENOSPC rather than taking nothing
        // The first write takes 91 bytes and reports them as written; the call for the rest then
        // finds no room and returns -1.
        QTest::newRow("part of the line, then a full disk") << qint64(91) << true;
        QTest::newRow("nothing of it") << qint64(0) << true;
        // Here the second call returns 0 instead of -1. The append must take that as a failure
        // too, not go on trying.
        QTest::newRow("part, then a write that takes nothing") << qint64(91) << false;
    }

    void aLineNotWrittenWholeIsTakenBack()
    {
        QFETCH(qint64, room);
        QFETCH(bool, saysWhy);
        QTemporaryDir data;
        QVERIFY(data.isValid());
        // append returns the error if there was one, so an empty optional means success.
        QVERIFY(!UploadRecordLog(data.path()).append(recordFor(QStringLiteral("first.hex"))));
        const QByteArray before = contents(UploadRecordLog(data.path()).filePath());

        // Shared because the lambda cannot change what it captured by value; through the pointer,
        // any copy of it counts down the same room.
        auto left = std::make_shared<qint64>(room);
        const UploadRecordLog full(
            data.path(), [left, saysWhy](int descriptor, QByteArrayView bytes) -> qint64 {
                if (*left == 0) {
                    // Set even when 0 is returned, because the expected message names this error
                    // in both cases.
                    errno = ENOSPC;
                    return saysWhy ? -1 : 0;
                }
                // Writes really reach the file, up to the room left. With 91 left and a longer
                // line, 91 bytes land on disk and have to be removed again.
                const qint64 wrote = ::write(descriptor, bytes.data(), size_t(std::min(*left, bytes.size())));
                *left -= wrote;
                return wrote;
            });
        const std::optional<QString> error = full.append(recordFor(QStringLiteral("second.hex")));
        QVERIFY(error.has_value());
        // The total in the message is the length of the numbered line. The second line carries
        // number 2, and that digit is part of its size.
        const QString expected =
            room == 0
                ? QStringLiteral("nothing was written (No space left on device); it is left as it was.")
                : QStringLiteral("only 91 of %1 bytes were written (No space left on device); it is left as "
                                 "it was.")
                      .arg(numberedLine(recordFor(QStringLiteral("second.hex")), 2).size());
        QCOMPARE(
            *error,
            QStringLiteral("Could not write to the upload record %1: %2").arg(full.filePath(), expected));
        // Byte for byte the file from before the failed append: the 91 bytes are gone and the
        // first line is untouched.
        QCOMPARE(contents(full.filePath()), before);

        // A new log without the limited write function, so there is room again.
        QVERIFY(!UploadRecordLog(data.path()).append(recordFor(QStringLiteral("third.hex"))));
        // The line taken back took its number with it.
        QCOMPARE(contents(full.filePath()), before + numberedLine(recordFor(QStringLiteral("third.hex")), 2));
    }

    // A real disk's limit: the writer process may not make the file larger than a set size (RLIMIT_FSIZE),
    // so the kernel writes part of the line and refuses the rest, as a full filesystem does.
    void aRecordAtTheDisksLimitKeepsWholeLines()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QString path = UploadRecordLog(data.path()).filePath();
        QProcess limited;
        // Forwards only standard output. Standard error stays with the test, which reads the
        // writer's message from it below.
        limited.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        // Each line is over 3000 bytes: the limit falls inside the third.
        limited.start(QStringLiteral(UPLOAD_RECORD_WRITER),
                      {data.path(), QStringLiteral("limited"), QStringLiteral("5"), QStringLiteral("8000")});
        QVERIFY(limited.waitForFinished(30000));
        QCOMPARE(limited.exitCode(), 1);
        const QString error = QString::fromUtf8(limited.readAllStandardError());
        // The byte counts are left open in the pattern, since they depend on the exact length of
        // the lines. "File too large" is the system's text for EFBIG, which a write past
        // RLIMIT_FSIZE gives.
        QVERIFY2(
            error.contains(QRegularExpression(QStringLiteral(
                "^Could not write to the upload record .*: only \\d+ of \\d+ bytes were written \\(File too "
                "large\\); it is left as it was.\n$"))),
            qPrintable(error));
        const QByteArray limitedText = contents(path);
        // Two lines of a little over 3000 bytes fit into 8000 and a third would pass 9000, so the
        // third is the one cut and taken back.
        QCOMPARE(limitedText.count('\n'), 2);
        QVERIFY(limitedText.endsWith('\n'));

        // Room again: the next writer's lines follow, every line whole.
        QProcess roomy;
        roomy.start(QStringLiteral(UPLOAD_RECORD_WRITER),
                    {data.path(), QStringLiteral("roomy"), QStringLiteral("2")});
        QVERIFY(roomy.waitForFinished(30000));
        QCOMPARE(roomy.exitCode(), 0);
        const QByteArray text = contents(path);
        // The final line feed is dropped before the split so that no empty piece follows. Two
        // lines from the limited writer and two from the roomy one make four.
        const QList<QByteArray> lines = text.first(text.size() - 1).split('\n');
        QCOMPARE(lines.size(), 4);
        for (const QByteArray& line : lines)
            QVERIFY2(UploadRecord::fromJsonLine(line).has_value(), line.left(100).constData());
    }

    void aLastLineWithoutItsLineFeedGetsOne()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const UploadRecordLog log(data.path());
        const QByteArray whole = recordFor(QStringLiteral("first.hex")).toJsonLine();
        // A copy that lost its last line feed, after an older write cut short.
        const QByteArray fragment = "{\"time\":\"2027-01-02T03:04:05+01:00\",\"ima";
        {
            // The inner block closes the file, which flushes its buffer, before the log opens it.
            QFile file(log.filePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(whole + fragment);
        }
        const UploadRecordLog::Appended appended =
            log.appendLines({recordFor(QStringLiteral("next.hex")).toJsonLine()});
        QCOMPARE(appended.error, std::nullopt);
        // Counts the lines handed in; the line feed put after the fragment is not one of them.
        QCOMPARE(appended.written, 1);
        QCOMPARE(appended.mended,
                 QStringLiteral(
                     "The upload record %1 ended in part of a line (line 2, %2 bytes: a write cut short or "
                     "a copy); a line feed was put after it so the lines after it read.")
                     .arg(log.filePath())
                     .arg(fragment.size()));
        QCOMPARE(contents(log.filePath()),
                 whole + fragment + '\n' + recordFor(QStringLiteral("next.hex")).toJsonLine());
        // Whole from then on: nothing more to mend.
        QCOMPARE(log.appendLines({whole}).mended, std::nullopt);
    }

    // The recorder keeps a line the record could not take, and writes it before the next one.
    void aLineTheRecordCouldNotTakeIsWrittenOnceThereIsRoom()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        UploadRecorder recorder(data.path());
        // The recorder holds the write function, so the test frees the disk later through this
        // shared flag.
        auto full = std::make_shared<bool>(true);
        recorder.setWrite([full](int descriptor, QByteArrayView bytes) -> qint64 {
            if (*full) {
                errno = ENOSPC;
                return -1;
            }
            return ::write(descriptor, bytes.data(), size_t(bytes.size()));
        });
        QSignalSpy failed(&recorder, &UploadRecorder::failed);
        QSignalSpy keptWritten(&recorder, &UploadRecorder::keptLinesWritten);
        QList<UploadRecorder::Written> answers;
        const auto answer = [&answers](const UploadRecorder::Written& written) { answers.append(written); };

        recorder.append(recordFor(QStringLiteral("first.hex")), &recorder, answer);
        // The answer comes back later, so this runs the event loop until it is there or the wait
        // times out.
        QTRY_COMPARE(answers.size(), 1);
        QVERIFY(answers.at(0).error.has_value());
        QVERIFY2(answers.at(0).error->endsWith(
                     u"nothing was written (No space left on device); it is left as it was. The line is kept "
                     u"and written again once the record can take it."),
                 qPrintable(*answers.at(0).error));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(recorder.keptLines(), 1);
        // Both outcomes are allowed: the file was never created, or it was created and left empty.
        QVERIFY(!QFile::exists(recorder.filePath()) || contents(recorder.filePath()).isEmpty());

        *full = false;
        recorder.append(recordFor(QStringLiteral("second.hex")), &recorder, answer);
        QTRY_COMPARE(answers.size(), 2);
        QCOMPARE(answers.at(1).error, std::nullopt);
        QCOMPARE(keptWritten.size(), 1);
        // The signal carries the number of kept lines written: one, the first record. The second
        // record is not counted, as it was never kept.
        QCOMPARE(keptWritten.at(0).at(0).toInt(), 1);
        QCOMPARE(recorder.keptLines(), 0);
        QStringList images;
        // The empty piece after the last line feed does not parse as a record and is skipped.
        for (const QByteArray& line : contents(recorder.filePath()).split('\n')) {
            if (const std::optional<UploadRecord> record = UploadRecord::fromJsonLine(line)) {
                images << record->imageFileName;
                QCOMPARE(record->stationName, recorder.stationName());
                // recordFor sets no station name, so the recorder filled it in. Without this check
                // two empty names would pass the comparison above.
                QVERIFY(!record->stationName.isEmpty());
            }
        }
        // The order matters: the kept line goes in before the one whose append made room for it.
        QCOMPARE(images, (QStringList{QStringLiteral("first.hex"), QStringLiteral("second.hex")}));
    }

    void writersSideBySideAndAKilledOneLeaveOnlyWholeLines()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        constexpr int linesPerWriter = 150;
        QProcess first;
        QProcess second;
        QProcess killed;
        // The name becomes the first part of each image name, before a dash, which is how lines
        // are traced to their writer below. A million lines keep the third writer busy until it is
        // killed.
        for (const auto& [process, name, count] :
             {std::tuple{&first, "first", linesPerWriter}, std::tuple{&second, "second", linesPerWriter},
              std::tuple{&killed, "killed", 1000000}}) {
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process->start(QStringLiteral(UPLOAD_RECORD_WRITER),
                           {data.path(), QString::fromLatin1(name), QString::number(count)});
        }
        QVERIFY(first.waitForStarted() && second.waitForStarted() && killed.waitForStarted());
        // Kill the third writer while it and the others are busy appending.
        const QString path = UploadRecordLog(data.path()).filePath();
        // Searches the raw text, since the file is being written to meanwhile. Twenty lines show
        // that the writer is well under way.
        QTRY_VERIFY_WITH_TIMEOUT(contents(path).count("\"image\":\"killed-") >= 20, 30000);
        // On Unix this sends SIGKILL, which a process cannot catch, so the writer gets no chance
        // to finish or tidy up.
        killed.kill();
        QVERIFY(killed.waitForFinished());
        // Writers take turns under the record's lock: the other two may be through already.
        QVERIFY(first.state() == QProcess::NotRunning || first.waitForFinished(120000));
        // waitForFinished returns false for a process that has already ended, so the state is
        // asked first.
        QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(120000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);

        const QByteArray text = contents(path);
        QVERIFY(text.endsWith('\n'));
        QHash<QString, int> perWriter;
        const QList<QByteArray> lines = text.first(text.size() - 1).split('\n');
        qint64 sequence = 0;
        for (const QByteArray& line : lines) {
            const std::optional<UploadRecord> record = UploadRecord::fromJsonLine(line);
            QVERIFY2(record.has_value(), line.left(200).constData());
            // Numbered under the lock: writers side by side never give a number twice, nor skip one.
            QCOMPARE(record->sequence, ++sequence);
            const QString writer = record->imageFileName.section(u'-', 0, 0);
            // Over 3000 known bytes per line: a line mixed with another writer's bytes, or one
            // with some missing, would not compare equal.
            QVERIFY(record->boardName == writer + QString(3000, u'x'));
            ++perWriter[writer];
        }
        QCOMPARE(perWriter.value(QStringLiteral("first")), linesPerWriter);
        QCOMPARE(perWriter.value(QStringLiteral("second")), linesPerWriter);
        // At least the twenty seen before the kill; more may have been written by the time it took
        // effect.
        QVERIFY(perWriter.value(QStringLiteral("killed")) >= 20);
    }
};

// The guiless main still provides an application object, whose event loop the processes and the
// recorder's answers need, but wants no display.
QTEST_GUILESS_MAIN(UploadRecordLogTest)
#include "tst_UploadRecordLog.moc"
