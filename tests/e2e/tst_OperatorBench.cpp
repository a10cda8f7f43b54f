#include "BenchHome.h"
#include "BenchWindow.h"
#include "FileBytes.h"
#include "SerialMonitor.h"
#include "StandInJob.h"
#include "WindowDriver.h"
#include "station/UploadRecord.h"
#include "ui/BoardTile.h"
#include "ui/OperatorView.h"
#include "ui/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QMenu>
#include <QPushButton>
#include <QTest>

// The operator view against the bench: station mode started from its own button flashes simulated boards
// through the real avrdude, and their tiles end in PASS.
class OperatorBenchTest : public QObject
{
    Q_OBJECT

    static constexpr int waitMs = 30000;
    // Two simulated boards on a shared machine take their time.
    static constexpr int uploadsMs = 240000;

    // Folds each tile into "title | face" in the view's order, so a single list comparison checks
    // the number of tiles, their order, their ports and their results.
    static QStringList tileTexts(const OperatorView& view)
    {
        QStringList texts;
        for (const BoardTile* tile : view.tiles())
            texts.append(tile->titleLabel().text() + " | " + tile->face().text());
        return texts;
    }

private Q_SLOTS:
    // Runs once before the tests. The counts are compared as literal text such as "100 %", so the
    // locale must not come from the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void stationModeFromTheViewsButtonFlashesTwoBoardsToPass()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        const QString folder =
            benchFirmwareFolder(home, QStringLiteral("Firmware"), QStringLiteral("charlie"));
        // Declared before the window because the cue player holds a reference to it: locals are
        // destroyed in reverse order, so the list outlives the window.
        QList<OperatorCue> played;
        ContentView::Dependencies dependencies;
        dependencies.folderChooser = [folder](const QString&) { return std::optional(folder); };
        dependencies.cuePlayer = [&played](OperatorCue cue) { played.append(cue); };
        const auto window = openBenchWindow(home, std::move(dependencies));
        QVERIFY(window);
        QTest::mouseClick(window->button(QStringLiteral("Browse...")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window->state().selectedImageReport().has_value(), waitMs);
        // Boards are plugged in only after the initial listing ends, so both arrive while the
        // station is already running.
        QTRY_VERIFY_WITH_TIMEOUT(!window->window().contentView().station().tracker().isListingBoardsPresent(),
                                 waitMs);

        window->window().enterOperatorView();
        QTRY_VERIFY_WITH_TIMEOUT(window->visible<OperatorView>(), waitMs);
        OperatorView* view = window->visible<OperatorView>();
        QVERIFY(view->tiles().isEmpty());
        QCOMPARE(view->stationButton().text(), QStringLiteral("Start"));
        QTest::mouseClick(&view->stationButton(), Qt::LeftButton);
        QVERIFY(window->state().stationMode());
        QCOMPARE(view->stationButton().text(), QStringLiteral("Stop"));

        QVERIFY(home.plugInBoard(1));
        QVERIFY(home.plugInBoard(2));
        const QStringList passed{home.boardPort(1) + " | PASS", home.boardPort(2) + " | PASS"};
        // The tiles are read afresh on each retry, and the match is exact: board 1 first, then
        // board 2, with no extra tile.
        QTRY_COMPARE_WITH_TIMEOUT(tileTexts(*view), passed, uploadsMs);
        // Counts and cues below are compared once, without retrying, so the uploads must be over
        // first.
        QTRY_VERIFY_WITH_TIMEOUT(!window->state().isUploading(), uploadsMs);
        for (const BoardTile* tile : view->tiles())
            QCOMPARE(tile->face().look, BoardTileFace::Look::Passed);
        QCOMPARE(view->countsLabel().text(), QStringLiteral("Passed 2 · Failed 0 · Yield 100 %"));
        // One cue per board: a missing, repeated or different cue fails the comparison.
        QCOMPARE(played, (QList<OperatorCue>{OperatorCue::Pass, OperatorCue::Pass}));
        // Each board runs the image it was given.
        for (const int number : {1, 2}) {
            const QByteArray greeting = BenchHome::firmwareGreeting(QStringLiteral("charlie"));
            const QByteArray said = SerialMonitor::readUntil(home.boardPort(number), greeting, 15000);
            QVERIFY2(said.contains(greeting), said.constData());
        }
        // Reached only when the checks above hold, since a failed one returns from the test.
        window->saveScreenshot(QStringLiteral("operator-view-bench"));
    }

    // An engineer's job opened in the window starts in the operator view; an operator starts the station
    // from its button, both boards end in PASS, and each record line names the job and its file's hash.
    void aJobRunInTheOperatorViewFlashesTwoBoardsAndTheRecordNamesIt()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        const QString folder = benchFirmwareFolder(home, QStringLiteral("Firmware"), QStringLiteral("delta"));
        const QString image = folder + QStringLiteral("/bench-delta.hex");
        const QString job = home.scratchPath() + QStringLiteral("/line.vfjob");
        // The startInOperatorView flag brings up the view here; this test never calls
        // enterOperatorView itself.
        writeJobFile(job, jobFields(QStringLiteral("Bench line"), image,
                                    {{"operator", QJsonObject{{"startInOperatorView", true}}}}));
        ContentView::Dependencies dependencies;
        dependencies.jobFileOpener = [job](const QString&) { return std::optional(job); };
        dependencies.cuePlayer = [](OperatorCue) {};
        const auto window = openBenchWindow(home, std::move(dependencies));
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(!window->window().contentView().station().tracker().isListingBoardsPresent(),
                                 waitMs);
        WindowDriver::trigger(*window->menu(QStringLiteral("File")), QStringLiteral("Open Job..."));
        QTRY_VERIFY_WITH_TIMEOUT(window->visible<OperatorView>(), waitMs);
        // The image path comes from the job, with no Browse click, and must be in place before the
        // station starts.
        QTRY_COMPARE_WITH_TIMEOUT(window->state().selectedHexFile(), std::optional(image), waitMs);
        OperatorView* view = window->visible<OperatorView>();
        QCOMPARE(view->jobLabel().text(), QStringLiteral("Bench line"));
        QTest::mouseClick(&view->stationButton(), Qt::LeftButton);
        QVERIFY(window->state().stationMode());

        QVERIFY(home.plugInBoard(1));
        QVERIFY(home.plugInBoard(2));
        const QStringList passed{home.boardPort(1) + " | PASS", home.boardPort(2) + " | PASS"};
        QTRY_COMPARE_WITH_TIMEOUT(tileTexts(*view), passed, uploadsMs);
        QTRY_VERIFY_WITH_TIMEOUT(!window->state().isUploading(), uploadsMs);
        QCOMPARE(view->countsLabel().text(), QStringLiteral("Passed 2 · Failed 0 · Yield 100 %"));

        const UploadRecord::ReadLines read =
            UploadRecord::readLines(fileBytes(benchRecordFolder(home) + QStringLiteral("/uploads.jsonl")));
        QCOMPARE(read.records.size(), 2);
        QStringList ports;
        for (const UploadRecord& record : read.records) {
            QCOMPARE(record.outcome, UploadOutcome::Done);
            QCOMPARE(record.jobName, QStringLiteral("Bench line"));
            QCOMPARE(record.jobSha256, sha256OfFile(job));
            ports.append(record.port);
        }
        // Two uploads may finish in either order, so both port lists are sorted and only their
        // contents matter.
        ports.sort();
        QStringList expectedPorts{home.boardPort(1), home.boardPort(2)};
        expectedPorts.sort();
        QCOMPARE(ports, expectedPorts);
    }
};

// Supplies main(); the .moc include follows because a Q_OBJECT class defined in a .cpp file needs
// its generated code compiled in here.
QTEST_MAIN(OperatorBenchTest)
#include "tst_OperatorBench.moc"
