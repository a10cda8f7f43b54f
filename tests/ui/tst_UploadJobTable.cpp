#include "FakeHome.h"
#include "StandInImage.h"
#include "StandInPorts.h"
#include "station/UploadJobList.h"
#include "station/UploadJobTableModel.h"
#include "ui/UploadJobTable.h"

#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int waitMs = 20000;

// A stand-in upload that ends each port's way, after avrdude's bars (50 marks to a bar, 2 % each):
// ACM1 done; ACM2 fails writing at 60 %; ACM3 fails verifying at 40 %; ACM4 never reaches the board;
// ACM5 hangs verifying at 40 % until cancelled; ACM10 stops talking while writing at 20 % and times out.
const QString toolBody = QStringLiteral(
    "[ \"$1\" = upload ] || exit 9\n"
    // avrdude draws its bars on its error output.
    "exec >&2\n"
    "bar() { printf '\\n%s | ' \"$1\"; for i in $(seq \"$2\"); do printf '#'; done; }\n"
    "whole() { bar \"$1\" 50; printf ' | 100%% 0.10s\\n\\n' ; }\n"
    "case \"$5\" in\n"
    "  /dev/ttyACM1) whole Writing; whole Reading; echo 'avrdude: 1 bytes of flash verified' ;;\n"
    "  /dev/ttyACM2) bar Writing 30; echo; echo 'avrdude: stk500v2_ReceiveMessage(): timeout' >&2; exit 1 ;;\n"
    "  /dev/ttyACM3) whole Writing; bar Reading 20; echo; "
    "echo 'avrdude: verification error; content mismatch' >&2; exit 1 ;;\n"
    "  /dev/ttyACM4) echo 'avrdude: stk500v2_getsync(): timeout communicating with programmer' >&2; exit 1 ;;\n"
    "  /dev/ttyACM5) whole Writing; bar Reading 20; exec sleep 1000 ;;\n"
    "  /dev/ttyACM10) bar Writing 10; exec sleep 1000 ;;\n"
    "esac\n");

WatchedBoard boardOn(const QString& port)
{
    return WatchedBoard{ArduinoBoard::make(port, QStringLiteral("Arduino Mega or Mega 2560")),
                        BoardIdentity{port, QStringLiteral("SN-") + port.right(2)}, QStringLiteral("0x2341"),
                        QStringLiteral("0x0042")};
}

} // namespace

// The rows of uploads as a person reads them: in port order, a Cancel on each running row and on no
// other, and an ended row that says where its upload stopped rather than a text that looks live.
class UploadJobTableTest : public QObject
{
    Q_OBJECT

    FakeHome m_home;
    QString m_image = m_home.scratchPath() + QStringLiteral("/blink.hex");
    std::shared_ptr<const PortSystem> m_ports = std::make_shared<OpenPorts>();

private Q_SLOTS:
    void initTestCase()
    {
        m_home.writeTool(toolBody);
        QFile image(m_image);
        QVERIFY(image.open(QIODevice::WriteOnly));
        image.write(smallestImage);
    }

    void endedRows_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<QString>("result");
        QTest::newRow("done") << "/dev/ttyACM1"
                              << "Done"
                              << "Done";
        QTest::newRow("failed while writing") << "/dev/ttyACM2"
                                              << "Failed while writing, 60 %"
                                              << "Failed: stk500v2_ReceiveMessage(): timeout";
        QTest::newRow("failed while verifying") << "/dev/ttyACM3"
                                                << "Failed while verifying, 40 %"
                                                << "Failed: verification error; content mismatch";
        QTest::newRow("failed before reaching the board")
            << "/dev/ttyACM4"
            << "Failed while waiting for the board"
            << "Failed: stk500v2_getsync(): timeout communicating with programmer";
        QTest::newRow("cancelled") << "/dev/ttyACM5"
                                   << "Cancelled while verifying, 40 %"
                                   << "Cancelled";
        QTest::newRow("timed out") << "/dev/ttyACM10"
                                   << "Timed out while writing, 20 %"
                                   << "Timed out";
    }

    void endedRows()
    {
        QFETCH(QString, port);
        QFETCH(QString, progress);
        QFETCH(QString, result);

        UploadJobList jobs;
        UploadJobTableModel rows(jobs);
        UploadJobTable table(rows);
        table.resize(900, 300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QSignalSpy rounds(&jobs, &UploadJobList::roundFinished);

        // A running row next to it keeps its Cancel while the row under test ends.
        RunLimits limits;
        limits.silence = std::chrono::milliseconds(1500);
        limits.grace = std::chrono::milliseconds(200);
        UploadJob& hung = jobs.add(std::make_unique<UploadJob>(boardOn("/dev/ttyACM5"), m_image, RunLimits{}, m_ports),
                                   true);
        UploadJob* job = &hung;
        if (port != u"/dev/ttyACM5")
            job = &jobs.add(std::make_unique<UploadJob>(boardOn(port), m_image, limits, m_ports), true);
        QVERIFY(table.cancelButton(port));

        if (port == u"/dev/ttyACM5") {
            QTRY_COMPARE_WITH_TIMEOUT(table.cellText(port, UploadJobTable::ProgressColumn),
                                      QStringLiteral("Verifying 40 %"), waitMs);
            QTest::mouseClick(table.cancelButton(port), Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(job->hasEnded(), waitMs);
        QCOMPARE(table.cellText(port, UploadJobTable::ProgressColumn), progress);
        QCOMPARE(table.cellText(port, UploadJobTable::ResultColumn), result);
        QVERIFY2(!table.cancelButton(port), "an ended row has no Cancel");
        if (job != &hung) {
            QVERIFY2(table.cancelButton("/dev/ttyACM5"), "a running row keeps its Cancel");
            hung.cancel();
        }
        QTRY_COMPARE_WITH_TIMEOUT(rounds.count(), 1, waitMs);
        QVERIFY(table.cancelButtons().isEmpty());
        // A row keeps its ended text once the next round has started beside it.
        jobs.add(std::make_unique<UploadJob>(boardOn("/dev/ttyACM30"), m_image, RunLimits{}, m_ports), true);
        QCOMPARE(table.cellText(port, UploadJobTable::ProgressColumn), progress);
        QVERIFY(!table.cancelButton(port));
        QTRY_COMPARE_WITH_TIMEOUT(rounds.count(), 2, waitMs);
        QVERIFY(table.cancelButtons().isEmpty());
    }

    // Rows stand in port order, whatever order their uploads started in; a port cut short in its cell
    // is whole in its tooltip, and so is a long reason.
    void rowsInPortOrderWithWholeTexts()
    {
        const QString longPort =
            QStringLiteral("/dev/serial/by-id/usb-Arduino__www.arduino.cc__0042_75833353035351F0C1E1-if00");
        UploadJobList jobs;
        UploadJobTableModel rows(jobs);
        UploadJobTable table(rows);
        table.resize(600, 300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        for (const QString& port : {QStringLiteral("/dev/ttyACM10"), QStringLiteral("/dev/ttyACM2"), longPort,
                                    QStringLiteral("/dev/ttyACM1")})
            jobs.add(std::make_unique<UploadJob>(boardOn(port), m_image, RunLimits{}, m_ports), true);
        QStringList order;
        for (int row = 0; row < rows.rowCount(); ++row)
            order << rows.index(row, UploadJobTable::PortColumn).data().toString();
        QCOMPARE(order, (QStringList{"/dev/serial/by-id/usb-Arduino__www.arduino.cc__0042_75833353035351F0C1E1-if00",
                                     "/dev/ttyACM1", "/dev/ttyACM2", "/dev/ttyACM10"}));
        const QModelIndex port = rows.index(0, UploadJobTable::PortColumn);
        QCOMPARE(port.data(Qt::ToolTipRole).toString(), longPort);
        QCOMPARE(port.data(Qt::AccessibleTextRole).toString(), longPort);
        QVERIFY(!table.horizontalScrollBar()->isVisible());
        // The short ports are whole in their column.
        for (int row = 1; row < rows.rowCount(); ++row) {
            const QString text = rows.index(row, UploadJobTable::PortColumn).data().toString();
            QVERIFY2(table.header()->sectionSize(UploadJobTable::PortColumn) >=
                         table.fontMetrics().horizontalAdvance(text),
                     qPrintable(text));
        }
        jobs.cancelAll();
        QTRY_COMPARE_WITH_TIMEOUT(jobs.runningCount(), 0, waitMs);
        QVERIFY(table.cancelButtons().isEmpty());
    }

    // A row added below the ones in view scrolls into view, as station mode adds them.
    void aNewRowComesIntoView()
    {
        UploadJobList jobs;
        UploadJobTableModel rows(jobs);
        UploadJobTable table(rows);
        table.resize(700, 180);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        for (int number = 1; number <= 9; ++number) {
            const QString port = QStringLiteral("/dev/ttyACM%1").arg(number + 20);
            jobs.add(std::make_unique<UploadJob>(boardOn(port), m_image, RunLimits{}, m_ports), false);
            const QModelIndex added = rows.index(rows.rowOfPort(port), 0);
            QVERIFY2(table.viewport()->rect().contains(table.visualRect(added)), qPrintable(port));
        }
        QVERIFY(table.verticalScrollBar()->value() > 0);
        jobs.cancelAll();
        QTRY_COMPARE_WITH_TIMEOUT(jobs.runningCount(), 0, waitMs);
    }
};

QTEST_MAIN(UploadJobTableTest)
#include "tst_UploadJobTable.moc"
