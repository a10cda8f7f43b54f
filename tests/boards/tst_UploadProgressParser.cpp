/*
 * Feeds avrdude output to UploadProgressParser and checks the progress it reports on the way and
 * at the end. feed() tells whether the progress changed; the tests collect progress() after each
 * change, and summarized() folds the long list into a few readable entries to compare with the
 * table. Recorded transcripts are fed character by character and cut in two at every position,
 * hand-written texts character by character and whole. Underneath lies one rule: the result must
 * not depend on how the output was split into pieces.
 */
#include "boards/UploadProgressParser.h"

#include <QFile>
#include <QTest>

namespace {

using Phase = UploadProgress::Phase;
using State = UploadProgress::State;

QString phaseName(Phase phase)
{
    // There is no default branch, so a compiler can warn when a new phase is missing here. The
    // return after the switch serves values outside the enum.
    switch (phase) {
    case Phase::NotStarted:
        return QStringLiteral("NotStarted");
    case Phase::ReadingSignature:
        return QStringLiteral("ReadingSignature");
    case Phase::Erasing:
        return QStringLiteral("Erasing");
    case Phase::Writing:
        return QStringLiteral("Writing");
    case Phase::Verifying:
        return QStringLiteral("Verifying");
    case Phase::Done:
        return QStringLiteral("Done");
    case Phase::Checking:
        return QStringLiteral("Checking");
    }
    return {};
}

// Gives texts such as "Writing 40 failed". A running step gets no extra word, so an entry without
// one stands for State::Running.
QString described(const UploadProgress& progress)
{
    QString text = phaseName(progress.phase) + u' ' + QString::number(progress.percent);
    if (progress.state == State::Completed)
        text += QStringLiteral(" completed");
    if (progress.state == State::Failed)
        text += QStringLiteral(" failed");
    return text;
}

// The distinct states a parser goes through, with runs of a phase advancing one mark (2 %) at a time
// written as "Writing 0-40": a step of any other size shows as a separate entry and fails the test.
QStringList summarized(const QList<UploadProgress>& steps)
{
    QStringList summary;
    qsizetype i = 0;
    while (i < steps.size()) {
        const UploadProgress& first = steps[i];
        qsizetype last = i;
        // With running steps at 0, 2, 4 and so on up to 40, last climbs from index 0 to 20 and the
        // entry becomes "Writing 0-40". A jump from 4 to 8 ends the run at 4 and starts a new one
        // at 8. The size is tested before steps[last + 1] is read.
        while (first.state == State::Running && last + 1 < steps.size() &&
               steps[last + 1].phase == first.phase && steps[last + 1].state == State::Running &&
               steps[last + 1].percent == steps[last].percent + 2)
            ++last;
        // A run of one is written by described(), which also keeps the word for a completed or
        // failed step.
        if (last == i)
            summary.append(described(first));
        else
            summary.append(QStringLiteral("%1 %2-%3")
                               .arg(phaseName(first.phase))
                               .arg(first.percent)
                               .arg(steps[last].percent));
        // last is never below i, so each round moves on by at least one step and the loop ends.
        i = last + 1;
    }
    return summary;
}

QString fixture(const QString& name)
{
    // The macro has to expand to a string literal, because it is joined with "/" at compile time.
    QFile file(QStringLiteral(UPLOAD_PROGRESS_FIXTURES "/") + name);
    // A missing fixture ends the whole program. Returning an empty text instead would look like an
    // upload that printed nothing.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    return QString::fromUtf8(file.readAll());
}

} // namespace

class UploadProgressParserTest : public QObject
{
    Q_OBJECT

    void addTable()
    {
        // Both transcript tests and otherForms() read these columns by name with QFETCH, so names
        // and types must match there.
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("finalText");
    }

    // The real avrdude of the bench against the simulated board; see fixtures/upload-progress/capture.sh.
    void addBenchTranscripts()
    {
        // Each phase first reaches 100 while running and is then reported once more as completed,
        // hence two entries for each bar.
        QTest::newRow("success") << fixture(QStringLiteral("success.txt"))
                                 << QStringList{"Writing 0-100", "Writing 100 completed", "Verifying 0-100",
                                                "Verifying 100 completed", "Done 100 completed"}
                                 << "Done";
        // One mark is worth 2 %, so 40 % means the bar stopped after 20 of its 50 marks.
        QTest::newRow("board frozen while writing, then cancelled")
            << fixture(QStringLiteral("write-frozen.txt")) << QStringList{"Writing 0-40", "Writing 40 failed"}
            << "Writing failed at 40 %";
        // A failed write is not final: a later bar still moves the parser on to Verifying, and the
        // upload can end as Done.
        QTest::newRow("board frozen while writing, then back: the verification still passes")
            << fixture(QStringLiteral("write-recovered.txt"))
            << QStringList{"Writing 0-40", "Writing 40 failed", "Verifying 0-100", "Verifying 100 completed",
                           "Done 100 completed"}
            << "Done";
        QTest::newRow("board frozen while verifying")
            << fixture(QStringLiteral("verify-frozen.txt"))
            << QStringList{"Writing 0-100", "Writing 100 completed", "Verifying 0-40", "Verifying 40 failed"}
            << "Verifying failed at 40 %";
    }

private Q_SLOTS:
    void benchTranscriptByteByByte_data()
    {
        addTable();
        addBenchTranscripts();
    }

    void benchTranscriptByteByByte()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, steps);
        QFETCH(QString, finalText);
        UploadProgressParser parser;
        QList<UploadProgress> seen;
        for (qsizetype i = 0; i < output.size(); ++i) {
            // Recording changes only is what keeps the list comparable: most characters of a
            // transcript move nothing and must return false.
            if (parser.feed(QStringView(output).sliced(i, 1)))
                seen.append(parser.progress());
        }
        QCOMPARE(summarized(seen), steps);
        QCOMPARE(parser.progress().text(), finalText);
    }

    void benchTranscriptSplitAnywhere_data()
    {
        addTable();
        addBenchTranscripts();
    }

    // Cut in two at every position, the parser stands after the first piece exactly where it stands
    // after the same text fed one character at a time, and ends where that ends.
    void benchTranscriptSplitAnywhere()
    {
        QFETCH(QString, output);
        const QStringView text(output);
        // afterPrefix[n] is the progress after n characters. Entry 0 is the untouched default, so
        // the list is one longer than the text and has an entry for every cut, both ends included.
        QList<UploadProgress> afterPrefix{UploadProgress{}};
        UploadProgressParser reference;
        for (qsizetype i = 0; i < text.size(); ++i) {
            reference.feed(text.sliced(i, 1));
            afterPrefix.append(reference.progress());
        }
        // Every cut parses the whole text again, so the time grows with the square of the
        // fixture's length. The first and last cuts also feed an empty piece, which must change
        // nothing.
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            UploadProgressParser parser;
            parser.feed(text.first(cut));
            // The loop fails by hand to name the position of the cut, which a plain QCOMPARE would
            // not show.
            if (parser.progress() != afterPrefix[cut])
                QFAIL(qPrintable(QStringLiteral("after %1 characters: %2, one by one: %3")
                                     .arg(cut)
                                     .arg(described(parser.progress()), described(afterPrefix[cut]))));
            parser.feed(text.sliced(cut));
            if (parser.progress() != afterPrefix.last())
                QFAIL(qPrintable(QStringLiteral("cut at %1: ends at %2 instead of %3")
                                     .arg(cut)
                                     .arg(described(parser.progress()), described(afterPrefix.last()))));
        }
    }

    // Forms the bench's avrdude 7.1 does not produce, written after avrdude's format: older versions
    // read the signature with a bar, avrdude 8 may erase with one, and a message may cut into a bar.
    void otherForms_data()
    {
        addTable();
        // 50 marks fill a bar. There is no "flash verified" line in this text, so on its own it
        // ends at "Verifying 100 %" and not at Done.
        const QString writeAndVerify = QStringLiteral("\nWriting | ") + QString(50, u'#') +
                                       QStringLiteral(" | 100% 1.10s\n\navrdude: 456 bytes of flash written\n"
                                                      "\nReading | ") +
                                       QString(50, u'#') + QStringLiteral(" | 100% 0.90s\n\n");
        // The same word "Reading" opens both bars: before any writing it stands for the signature,
        // after writing for the verification. The line ends become CRLF throughout, so the
        // carriage return must not disturb the match.
        QTest::newRow("signature read before writing, CRLF line ends")
            << QStringLiteral("avrdude: Device signature = 0x1e9801\r\n\r\nReading | ") + QString(50, u'#') +
                   QStringLiteral(" | 100% 0.01s\r\n\r\n") +
                   QString(writeAndVerify).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))
            << QStringList{"ReadingSignature 0-100", "ReadingSignature 100 completed",
                           "Writing 0-100",          "Writing 100 completed",
                           "Verifying 0-100",        "Verifying 100 completed"}
            << "Verifying 100 %";
        // Here the "flash verified" line is added, and it is what brings the last step to Done.
        QTest::newRow("erasing first")
            << QStringLiteral("\nErasing | ") + QString(50, u'#') + QStringLiteral(" | 100% 0.02s\n\n") +
                   writeAndVerify + QStringLiteral("avrdude: 456 bytes of flash verified\n")
            << QStringList{"Erasing 0-100",         "Erasing 100 completed", "Writing 0-100",
                           "Writing 100 completed", "Verifying 0-100",       "Verifying 100 completed",
                           "Done 100 completed"}
            << "Done";
        // Four marks before the message and four after it make 8 × 2 = 16 %. The message must not
        // end the bar, and the dashes in place of the remaining marks make it a failure.
        QTest::newRow("a message cuts into the bar, the marks go on after it")
            << QStringLiteral("\nWriting | ####avrdude: stk500v2_ReceiveMessage(): timeout\n"
                              "####-------------------------------------------- | 16% 3.02s\n\n")
            << QStringList{"Writing 0-16", "Writing 16 failed"} << "Writing failed at 16 %";
        // The bar completes first and the error then turns the same phase to failed. Two error
        // lines follow but one failed step is expected, since the second changes nothing.
        QTest::newRow("read back whole but different")
            << writeAndVerify + QStringLiteral("avrdude: verification error, first mismatch at byte 0x0000\n"
                                               "         0x0c != 0xff\n"
                                               "avrdude: verification error; content mismatch\n")
            << QStringList{"Writing 0-100", "Writing 100 completed", "Verifying 0-100",
                           "Verifying 100 completed", "Verifying 100 failed"}
            << "Verifying failed at 100 %";
        // The bar never moves back to an earlier phase, and stays at Done once there.
        QTest::newRow("bars of earlier phases after the verification are no bars")
            << writeAndVerify + QStringLiteral("Erasing | ") + QString(50, u'#') +
                   QStringLiteral(" | 100% 0.02s\n\nWriting | ") + QString(10, u'#')
            << QStringList{"Writing 0-100", "Writing 100 completed", "Verifying 0-100",
                           "Verifying 100 completed"}
            << "Verifying 100 %";
        // Four marks give 8 %, then the message leads straight to Done without a completed write
        // in between. The four marks after it would make 16 % but are ignored.
        QTest::newRow("marks after the last word on a verification move nothing")
            << QStringLiteral("\nWriting | ####avrdude: 456 bytes of flash verified\n"
                              "####-------------------------------------------- | 16% 3.02s\n")
            << QStringList{"Writing 0-8", "Done 100 completed"} << "Done";
        // A bar counts only when its capitalised name starts the line. The three lines break that
        // by a prefix, by an indent and by a small letter, so the parser stays in its initial
        // state.
        QTest::newRow("bar names inside other text are no bars")
            << QStringLiteral("avrdude: Writing | ####\n  Reading | ##\nwriting | ##\n") << QStringList{}
            << "Waiting for the board";
        // The text stops in mid-bar without a line break, so 23 marks have to show as 46 % before
        // the line is complete.
        QTest::newRow("a bar under way")
            << QStringLiteral("avrdude: writing 456 bytes flash ...\n\nWriting | #######################")
            << QStringList{"Writing 0-46"} << "Writing 46 %";
    }

    void otherForms()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, steps);
        QFETCH(QString, finalText);
        UploadProgressParser parser;
        QList<UploadProgress> seen;
        for (const QChar c : output) {
            // The view points at the loop's own character and is valid for this call only, so the
            // parser has to copy what it keeps of an unfinished line.
            if (parser.feed(QStringView(&c, 1)))
                seen.append(parser.progress());
        }
        QCOMPARE(summarized(seen), steps);
        QCOMPARE(parser.progress().text(), finalText);

        UploadProgressParser whole;
        // One call can pass through many steps but returns a single answer: true exactly when the
        // table expects at least one step.
        QCOMPARE(whole.feed(output), !steps.isEmpty());
        QCOMPARE(whole.progress(), parser.progress());
    }
};

QTEST_GUILESS_MAIN(UploadProgressParserTest)
#include "tst_UploadProgressParser.moc"
