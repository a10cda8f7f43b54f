#include "BenchHome.h"
#include "SerialMonitor.h"
#include "WindowDriver.h"
#include "core/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <memory>

// The flashing station through the real window, offscreen, against the bench: simulated boards are
// plugged in and out while the window follows them.
class StationTest : public QObject
{
    Q_OBJECT

    static constexpr int waitMs = 30000;

    static std::unique_ptr<WindowDriver> openWindow()
    {
        auto driver = std::make_unique<WindowDriver>();
        driver->show();
        return driver;
    }

    static QString megaRow(const BenchHome& home, int number)
    {
        return home.boardPort(number) + QStringLiteral(" - Arduino Mega or Mega 2560");
    }

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void pluggedBoardsAppearAndUnpluggedOnesGo()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoard(1));
        const auto window = openWindow();
        QTRY_VERIFY_WITH_TIMEOUT(window->visible<WorkflowPanel>(), waitMs);

        // The board already there is listed without Detect Boards, and chosen as the only one.
        QTRY_COMPARE_WITH_TIMEOUT(window->boardRows(), QStringList{megaRow(home, 1)}, waitMs);
        QCOMPARE(window->chosenBoardRows(), QStringList{megaRow(home, 1)});

        QVERIFY(home.plugInBoard(2));
        QTRY_COMPARE_WITH_TIMEOUT(window->boardRows(), (QStringList{megaRow(home, 1), megaRow(home, 2)}),
                                  waitMs);
        QCOMPARE(window->chosenBoardRows(), QStringList{megaRow(home, 1)});

        const QString secondRow = megaRow(home, 2);
        home.unplugBoard(2);
        QTRY_COMPARE_WITH_TIMEOUT(window->boardRows(), QStringList{megaRow(home, 1)}, waitMs);
        QCOMPARE(window->chosenBoardRows(), QStringList{megaRow(home, 1)});

        // The chosen board pulled out is no longer chosen; plugged in again, it is listed again.
        const QString firstRow = megaRow(home, 1);
        home.unplugBoard(1);
        QTRY_VERIFY_WITH_TIMEOUT(window->boardRows().isEmpty(), waitMs);
        QVERIFY(!window->state().selectedBoard());
        QVERIFY(home.plugInBoard(1));
        QTRY_COMPARE_WITH_TIMEOUT(window->boardRows(), QStringList{firstRow}, waitMs);
        QVERIFY(!window->state().consoleOutput().contains(QStringLiteral("board list --watch")));
    }
};

QTEST_MAIN(StationTest)
#include "tst_Station.moc"
