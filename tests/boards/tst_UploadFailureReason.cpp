/*
 * Checks how the output of a failed upload is boiled down to the one line that tells the user why.
 * shortReason() runs through a table of outputs and expected lines, and wholeReason() is held
 * against it: same choice of line, but without the cut. The rows fix an order of preference in
 * which the tool's closing summary counts only when nothing better was said.
 */
#include "boards/UploadFailureReason.h"

#include <QTest>

class UploadFailureReasonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shortReason_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("reason");

        // Of two complaints the later one is expected, without its "avrdude: " prefix. "avrdude
        // done." has no colon after the name and must not be taken for a complaint.
        QTest::newRow("avrdude's complaint, not the tool's summary")
            << "avrdude: stk500v2_ReceiveMessage(): timeout\n"
               "avrdude: stk500v2_getsync(): timeout communicating with programmer\n"
               "\n"
               "avrdude done.  Thank you.\n"
               "\n"
               "Failed uploading: uploading error: exit status 1\n"
            << "stk500v2_getsync(): timeout communicating with programmer";
        QTest::newRow("a board pulled out mid-write")
            << "Writing | ################                    | 34% 1.02s\n"
               "avrdude: ser_recv(): read error: Input/output error\n"
               "avrdude: stk500v2_ReceiveMessage(): timeout\n"
               "Failed uploading: uploading error: exit status 1\n"
            << "stk500v2_ReceiveMessage(): timeout";
        // This case is not quoted from the output: a fixed sentence replaces the tool's wording.
        QTest::newRow("the core missing") << "Error during Upload: Platform 'arduino:avr' not found: "
                                             "platform arduino:avr is not installed\n"
                                          << "the Arduino AVR core is not installed";
        // The signal line wins over the avrdude complaint before it, and it is found although no
        // line break follows it.
        QTest::newRow("the tool ended by a signal after an error of avrdude's")
            << "avrdude: stk500v2_ReceiveMessage(): timeout\n"
               "Command ended by signal 11 (Segmentation fault)"
            << "Command ended by signal 11 (Segmentation fault)";
        // With no complaint to prefer, the summary itself is the reason and keeps its prefix.
        QTest::newRow("only a summary") << "Failed uploading: uploading error: exit status 1\n"
                                        << "Failed uploading: uploading error: exit status 1";
        QTest::newRow("a check's own sentence")
            << "The board at /dev/ttyACM0 is no longer connected. Detect boards again."
            << "The board at /dev/ttyACM0 is no longer connected. Detect boards again.";
        // Without the prefix the line has 6 + 200 = 206 characters. The result has 6 + 83 + 1 =
        // 90, the ellipsis included.
        QTest::newRow("a long line is cut")
            << "avrdude: error " + QString(200, u'x') << "error " + QString(83, u'x') + "…";
        // Empty output gives an empty reason, not a placeholder text.
        QTest::newRow("nothing said") << ""
                                      << "";
    }

    void shortReason()
    {
        QFETCH(QString, error);
        QFETCH(QString, reason);
        QCOMPARE(UploadFailureReason::shortReason(error), reason);
    }

    // Where there is room the reason is whole; the row's short one is its beginning.
    void wholeReason()
    {
        const QString sentence =
            QStringLiteral("The board at /dev/serial/by-id/usb-Arduino__www.arduino.cc__0042_"
                           "75833353035351F0C1E1-if00 is no longer connected. Detect boards again.");
        QCOMPARE(UploadFailureReason::wholeReason(sentence), sentence);
        const QString shortened = UploadFailureReason::shortReason(sentence);
        QVERIFY(shortened.size() < sentence.size());
        // chopped(1) takes off the ellipsis, the one character of the short reason that is not in
        // the sentence.
        QVERIFY(sentence.startsWith(shortened.chopped(1)));
        // The prefix and the summary line are dropped here too, but all 206 characters of the
        // complaint stay.
        QCOMPARE(UploadFailureReason::wholeReason("avrdude: error " + QString(200, u'x') +
                                                  "\nFailed uploading: x\n"),
                 "error " + QString(200, u'x'));
    }
};

QTEST_GUILESS_MAIN(UploadFailureReasonTest)
#include "tst_UploadFailureReason.moc"
