#include "BenchHome.h"
#include "SerialMonitor.h"
#include "boards/UploadCommand.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The stand-in arduino-cli driven from a shell's point of view: real avrdude, the simulated board, and
// proof on the board's UART that the uploaded image is the one running.
class BenchUploadTest : public QObject
{
    Q_OBJECT

    // Exactly the command line the application sends.
    static QStringList uploadArguments(const QString& port, const QString& image)
    {
        // Delegating to the application's own UploadCommand keeps a second argument list out of
        // the tests, so a change there is exercised here at once.
        return UploadCommand::arguments(port, image);
    }

private Q_SLOTS:
    void boardListShowsTheSimulatedBoardAsAUsbSerialPort()
    {
        BenchHome home;
        QVERIFY(home.plugInBoard());
        QVERIFY(home.installCore());
        const BenchHome::ToolRun run = home.runTool({QStringLiteral("board"), QStringLiteral("list")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.standardError.isEmpty(), qPrintable(run.standardError));

        const QStringList lines = run.standardOutput.split(u'\n', Qt::SkipEmptyParts);
        // One header and two rows, the built-in UART and the simulated board. The count also
        // guards the fixed indexes below, because QCOMPARE leaves the function on a mismatch.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(QStringLiteral("Port ")), qPrintable(lines[0]));
        // Rows sorted by port, as the real tool sorts them.
        const qsizetype boardRow = home.boardPort() < QStringLiteral("/dev/ttyS0") ? 1 : 2;
        // The rows sit at indexes 1 and 2, so 3 - boardRow is the other one. A port such as
        // /dev/cu.usbmodem1 sorts before /dev/ttyS0 ('c' < 't'), which gives boardRow 1 and puts
        // ttyS0 at 2.
        QVERIFY(lines[3 - boardRow].startsWith(QStringLiteral("/dev/ttyS0 ")));
        // The added space makes the match cover the whole cell, so a longer port name with the
        // same beginning does not pass.
        QVERIFY(lines[boardRow].startsWith(home.boardPort() + u' '));
        QVERIFY(home.boardPort().contains(QStringLiteral("usbmodem")));
        QVERIFY(lines[boardRow].contains(QStringLiteral("Arduino Mega or Mega 2560")));
        // Aligned columns: every row's second cell starts under the header's "Protocol".
        const qsizetype protocolColumn = lines[0].indexOf(QStringLiteral("Protocol"));
        // indexOf() returns -1 for a missing text; without this check, a header and rows that both
        // lack their word would compare equal.
        QVERIFY(protocolColumn > 0);
        for (const QString& line : lines.mid(1))
            QCOMPARE(line.indexOf(QStringLiteral("serial")), protocolColumn);

        home.unplugBoard();
        const BenchHome::ToolRun unplugged = home.runTool({QStringLiteral("board"), QStringLiteral("list")});
        QCOMPARE(unplugged.exitCode, 0);
        QVERIFY2(!unplugged.standardOutput.contains(QStringLiteral("usbmodem")),
                 qPrintable(unplugged.standardOutput));
    }

    void uploadedImageRunsOnTheBoard()
    {
        BenchHome home;
        QVERIFY(home.plugInBoard());
        QVERIFY(home.installCore());

        // Both passes use the same board, so the second also proves that an upload replaces an
        // image already in flash.
        for (const QString& marker : {QStringLiteral("alpha"), QStringLiteral("bravo")}) {
            const BenchHome::ToolRun run =
                home.runTool(uploadArguments(home.boardPort(), BenchHome::firmwarePath(marker)));
            QVERIFY2(run.exitCode == 0,
                     qPrintable(run.standardOutput + run.standardError + home.board().log()));
            // Real avrdude talked to the bootloader: the chip's signature, a written and verified image.
            QVERIFY2(run.standardError.contains(QStringLiteral("device signature = 0x1e9801")),
                     qPrintable(run.standardError));
            // The bars are escaped because a bare | means alternation, and "Writing " alone would
            // then satisfy the pattern.
            QVERIFY(
                run.standardError.contains(QRegularExpression(QStringLiteral("Writing \\| #+ \\| 100%"))));
            QVERIFY(run.standardError.contains(
                QRegularExpression(QStringLiteral("\\d+ bytes of flash verified"))));
            QVERIFY2(!run.standardError.contains(QStringLiteral("ser_set_dtr_rts")),
                     qPrintable(run.standardError));
            QVERIFY(run.standardOutput.contains(QStringLiteral("-patmega2560 -cwiring")));

            // Opening the port resets the chip; the bootloader then starts the new image.
            const QByteArray said =
                SerialMonitor::readUntil(home.boardPort(), BenchHome::firmwareGreeting(marker), 10000);
            QVERIFY2(said.contains(BenchHome::firmwareGreeting(marker)), said.constData());
            // Matters in the "bravo" pass, where any "alpha" would come from the image that should
            // have been overwritten. In the "alpha" pass the second operand makes it hold.
            QVERIFY2(!said.contains("alpha") || marker == QStringLiteral("alpha"), said.constData());
        }
    }

    void flashKeepsTheImageWhileTheBoardIsUnplugged()
    {
        BenchHome home;
        QVERIFY(home.plugInBoard());
        QVERIFY(home.installCore());
        QCOMPARE(
            home.runTool(uploadArguments(home.boardPort(), BenchHome::firmwarePath(QStringLiteral("bravo"))))
                .exitCode,
            0);
        // No upload happens between unplugging and plugging in again, so the greeting read below
        // can only come from the image written before.
        home.unplugBoard();
        QVERIFY(home.plugInBoard());
        const QByteArray greeting = BenchHome::firmwareGreeting(QStringLiteral("bravo"));
        const QByteArray said = SerialMonitor::readUntil(home.boardPort(), greeting, 10000);
        QVERIFY2(said.contains(greeting), said.constData());
    }

    void blankBoardRunsNothing()
    {
        BenchHome home;
        QVERIFY(home.plugInBoard());
        // Erased flash: the bootloader waits, finds no program, and starts over; nothing reaches the UART.
        const QByteArray said = SerialMonitor::readUntil(home.boardPort(), "bench firmware", 2500);
        // Stricter than the absence of a greeting: even one stray byte fails the test.
        QVERIFY2(said.isEmpty(), said.constData());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("setup"); // "nothing", "index" (no core yet) or "core"
        QTest::addColumn<QString>("port");  // "<board>" for the simulated board's port
        QTest::addColumn<QString>("image"); // "<bad>" for a file that is not Intel HEX
        QTest::addColumn<QStringList>("lastErrorLines");

        // Placeholders, because the rows are built before failures() creates its BenchHome; the
        // real port and scratch path are filled in there.
        const QString board = QStringLiteral("<board>");
        const QString alpha = BenchHome::firmwarePath(QStringLiteral("alpha"));
        QTest::newRow("first run: no package index yet")
            << "nothing" << board << alpha
            << QStringList{"Error during Upload: Platform 'arduino:avr' not found: unknown package arduino",
                           "Platform arduino:avr is not found in any known index",
                           "Maybe you need to add a 3rd party URL?"};
        QTest::newRow("core missing")
            << "index" << board << alpha
            << QStringList{
                   "Error during Upload: Platform 'arduino:avr' not found: platform arduino:avr is not "
                   "installed",
                   "Try running `arduino-cli core install arduino:avr`"};
        // failures() recognises this case by the "/nowhere" prefix and then expects no other error
        // lines, so the two must change together.
        QTest::newRow("no such image")
            << "core" << board << QStringLiteral("/nowhere/fw.hex")
            << QStringList{"Error finding build artifacts: binary file not found in /nowhere/fw.hex"};
        QTest::newRow("no such port: answered at once, not retried forever")
            << "core" << QStringLiteral("/dev/cu.usbmodem-nothing-here") << alpha
            << QStringList{"Failed uploading: uploading error: exit status 1"};
        QTest::newRow("image avrdude cannot read: its status comes through")
            << "core" << board << QStringLiteral("<bad>")
            << QStringList{"Failed uploading: uploading error: exit status 1"};
    }

    void failures()
    {
        QFETCH(QString, setup);
        // QFETCH makes a local copy, so port and image can be overwritten below without touching
        // the row's data.
        QFETCH(QString, port);
        QFETCH(QString, image);
        QFETCH(QStringList, lastErrorLines);
        BenchHome home;
        QVERIFY(home.plugInBoard());
        // With "nothing" neither branch runs, and the upload meets a home without a package index.
        if (setup == u"index")
            QCOMPARE(home.runTool({QStringLiteral("core"), QStringLiteral("update-index")}).exitCode, 0);
        if (setup == u"core")
            QVERIFY(home.installCore());
        if (port == QStringLiteral("<board>"))
            port = home.boardPort();
        if (image == QStringLiteral("<bad>")) {
            // The space in the name also checks that the path travels as one argument.
            image = home.scratchPath() + QStringLiteral("/not firmware.hex");
            // The file is closed, and its text flushed, when this block ends, which must happen
            // before the upload reads it.
            QFile file(image);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("this is not an Intel HEX file\n");
        }
        const BenchHome::ToolRun run = home.runTool(uploadArguments(port, image), 30000);
        QVERIFY2(run.finished, "the stand-in did not finish within 30 s");
        QCOMPARE(run.exitCode, 1);
        // Without trimmed(), a final newline would add an empty last element and shift the
        // comparison below.
        const QStringList errorLines = run.standardError.trimmed().split(u'\n');
        // Compares only the tail: with 12 error lines and 1 expected, mid(11) yields the last.
        // With fewer lines than expected the start is negative, mid() returns the whole shorter
        // list, and the comparison fails.
        QCOMPARE(errorLines.mid(errorLines.size() - lastErrorLines.size()), lastErrorLines);
        // Errors of the tool itself come alone; avrdude's output comes before its status.
        if (setup != u"core" || image.startsWith(u"/nowhere"))
            QCOMPARE(errorLines.size(), lastErrorLines.size());
    }

    void coreLifecycle()
    {
        BenchHome home;
        // The calls below share one home and depend on their order: no index, index only,
        // installed, then uninstalled again.
        const QStringList install{QStringLiteral("core"), QStringLiteral("install"),
                                  QStringLiteral("arduino:avr")};
        const QStringList uninstall{QStringLiteral("core"), QStringLiteral("uninstall"),
                                    QStringLiteral("arduino:avr")};
        QCOMPARE(home.runTool(uninstall).exitCode, 1); // nothing to uninstall yet
        QCOMPARE(home.runTool(install).exitCode, 1);   // no index yet
        QCOMPARE(home.runTool({QStringLiteral("core"), QStringLiteral("update-index")}).exitCode, 0);
        const BenchHome::ToolRun installed = home.runTool(install);
        QCOMPARE(installed.exitCode, 0);
        QVERIFY(installed.standardOutput.contains(QStringLiteral("Platform arduino:avr@1.8.6 installed")));
        QCOMPARE(home.runTool(install).exitCode, 0); // already installed is no failure
        QCOMPARE(home.runTool(uninstall).exitCode, 0);
        // No board is plugged in here; the missing core has to be what the upload reports,
        // whatever the port is.
        const BenchHome::ToolRun upload = home.runTool(
            uploadArguments(QStringLiteral("/dev/null"), BenchHome::firmwarePath(QStringLiteral("alpha"))));
        QCOMPARE(upload.exitCode, 1);
        QVERIFY(upload.standardError.contains(QStringLiteral("arduino:avr")));
        QVERIFY(upload.standardError.contains(QStringLiteral("not installed")));
    }

    void simulatorEndsWithItsOwner()
    {
        // The simulator asks the kernel to stop it when the process that started it goes away, so a
        // crashed test leaves no board running.
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString pidFile = scratch.filePath(QStringLiteral("sim.pid"));
        QProcess owner;
        // Bash receives "owner" as $0, the simulator as $1 and the scratch directory as $2. It
        // starts the simulator in the background and records its process id, then exec turns bash
        // itself into sleep. The simulator's parent thus keeps its process id, lives for about a
        // second and exits without stopping its child.
        owner.start(
            QStringLiteral("/bin/bash"),
            {QStringLiteral("-c"),
             QStringLiteral("\"$1\" --flash \"$2/flash.bin\" --port-file \"$2/port\" >/dev/null 2>&1 & "
                            "echo $! > \"$2/sim.pid\"; exec sleep 1"),
             QStringLiteral("owner"), QStringLiteral(BENCH_SIM_MEGA), scratch.path()});
        // The pid file is written before the exec, so it is complete once the owner has finished.
        QVERIFY(owner.waitForFinished(10000));
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString stat =
            QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(file.readAll().trimmed()));
        // Ended: gone, or a zombie waiting for a reaper that is not ours.
        const auto ended = [&stat] {
            QFile process(stat);
            // The stat line reads like "1234 (name) Z 1 ...", with the state letter right after
            // the closing parenthesis. A failed open means the process entry is gone.
            return !process.open(QIODevice::ReadOnly) || process.readAll().contains(") Z ");
        };
        // Polled, since the simulator may end slightly later than its owner.
        QTRY_VERIFY_WITH_TIMEOUT(ended(), 5000);
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(BenchUploadTest)
#include "tst_BenchUpload.moc"
