#include "StandInDesk.h"
#include "WindowDesk.h"
#include "WindowDriver.h"
#include "app/AboutDialog.h"
#include "app/ReadyColumn.h"
#include "ui/ConsolePanel.h"
#include "ui/TranscriptView.h"
#include "ui/UploadJobTable.h"
#include "ui/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegion>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QStyle>
#include <QTest>

namespace {

constexpr int waitMs = 20000;

// The ports boards are plugged into, in the order they are plugged in.
const QList<int> pluggedPorts{10, 2, 1, 11, 3, 20, 4, 5};

QString portOf(int number)
{
    return QStringLiteral("/dev/ttyACM%1").arg(number);
}

QString rowOf(int number)
{
    return portOf(number) + QStringLiteral(" - Arduino Mega or Mega 2560");
}

// The rows the list shows for the first `count` boards plugged in: in port order, ttyACM2 before ttyACM10.
QStringList expectedRows(int count)
{
    QList<int> numbers = pluggedPorts.first(count);
    std::sort(numbers.begin(), numbers.end());
    QStringList rows;
    for (const int number : numbers)
        rows << rowOf(number);
    return rows;
}

// Stand-in boards whose uploads hang until cancelled, and a folder with one image.
WindowDesk::Options hangingUploads()
{
    return {.upload = QStringLiteral("echo \"avrdude: opening $port\" >&2; exec sleep 1000")};
}

// Plugs in the first `count` boards of pluggedPorts, in that order.
void plugIn(const WindowDesk& desk, int count)
{
    for (int index = 0; index < count; ++index) {
        const int number = pluggedPorts.at(index);
        desk.boards().send(StandInDesk::megaAdded(portOf(number), QStringLiteral("SN%1").arg(number)));
    }
}

QListView* boardList(WindowDriver& driver)
{
    for (QListView* list : driver.window().findChildren<QListView*>()) {
        if (list->accessibleName() == QStringLiteral("Boards:") && list->isVisibleTo(&driver.window()))
            return list;
    }
    return nullptr;
}

// What a screen reader says of a control that has the focus.
QString focusName(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("<none>");
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    return QString::fromLatin1(widget->metaObject()->className());
}

// Where a widget lies in the window.
QRect inWindow(const QWidget& widget, const QWidget& window)
{
    return {widget.mapTo(&window, QPoint(0, 0)), widget.size()};
}

// The share of the window that no part uses: what lies outside the menu bar, the steps from the first to
// the last one shown, and the rows and the console (the gaps between stacked parts count as used).
double emptyShare(WindowDriver& driver)
{
    MainWindow& window = driver.window();
    QRegion used(inWindow(*window.menuBar(), window));
    const auto* workflow = driver.visible<WorkflowPanel>();
    QRect steps;
    for (const QWidget* part : workflow->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (part->isVisibleTo(&window))
            steps |= inWindow(*part, window);
    }
    const QRect panel = inWindow(*workflow, window);
    used += QRect(panel.left(), steps.top(), panel.width(), steps.height());
    QRect results = inWindow(*driver.visible<ConsolePanel>(), window);
    if (const auto* table = driver.visible<UploadJobTable>())
        results |= inWindow(*table, window);
    used += results;
    used &= window.rect();
    qint64 area = 0;
    for (const QRect& part : used)
        area += qint64(part.width()) * part.height();
    return 1.0 - double(area) / (qint64(window.width()) * window.height());
}

// The sizes the window is tried at: the smallest, the first launch's, and maximised on a laptop's and a
// desktop's screen.
void addWindowSizes()
{
    QTest::addColumn<QSize>("size");
    for (const QSize size : {QSize(600, 600), MainWindow::defaultSize(), QSize(1366, 768), QSize(1920, 1080)})
        QTest::addRow("%dx%d", size.width(), size.height()) << size;
}

} // namespace

// The ready window as a newcomer meets it: at the smallest size and on a laptop's screen, with one board
// or a desk full, every row readable, the focus in reading order, every state said in words.
class WindowLayoutTest : public QObject
{
    Q_OBJECT

    static void launchReady(WindowDriver& driver, const WindowDesk& desk)
    {
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(desk.boards().watchPids().size(), 1, waitMs);
    }

    static void chooseImage(WindowDriver& driver)
    {
        QTest::mouseClick(driver.button("Browse..."), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().selectedHexFile().has_value(), waitMs);
    }

    // Every row of the list lies whole inside what the list shows.
    static int wholeRows(QListView& list)
    {
        int whole = 0;
        for (int row = 0; row < list.model()->rowCount(); ++row)
            whole += list.viewport()->rect().contains(list.visualRect(list.model()->index(row, 0)));
        return whole;
    }

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void everyBoardAndEveryPortReadable_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("count");
        for (const QSize size : {QSize(600, 600), QSize(1366, 768)}) {
            for (const int count : {1, 4, 8}) {
                QTest::addRow("%dx%d, %d board(s)", size.width(), size.height(), count) << size << count;
            }
        }
    }

    void everyBoardAndEveryPortReadable()
    {
        QFETCH(QSize, size);
        QFETCH(int, count);
        const WindowDesk desk(hangingUploads());
        WindowDriver driver(desk.dependencies());
        driver.window().resize(size);
        launchReady(driver, desk);
        if (QTest::currentTestFailed())
            return;
        chooseImage(driver);
        plugIn(desk, count);
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows(), expectedRows(count), waitMs);
        QCOMPARE(driver.window().size(), size);
        QTRY_VERIFY(driver.showsText(count == 1 ? QStringLiteral("1 board found")
                                                : QStringLiteral("%1 boards found").arg(count)));

        QListView* list = boardList(driver);
        QVERIFY(list);
        QTest::qWait(50);
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        QCOMPARE(wholeRows(*list), count);
        // The list is a whole, readable block of the column, not a strip.
        auto* column = driver.visible<ReadyColumn>();
        QVERIFY(column);
        column->ensureWidgetVisible(list, 0, 0);
        const QRect inColumn(list->mapTo(column->viewport(), QPoint(0, 0)), list->size());
        QVERIFY2(column->viewport()->rect().contains(inColumn), "the list shows whole in the window");
        QVERIFY(!column->horizontalScrollBar()->isVisible());
        driver.saveScreenshot(
            QStringLiteral("layout-%1x%2-%3-boards").arg(size.width()).arg(size.height()).arg(count));

        if (count == 1)
            return;
        QTest::mouseClick(driver.checkBox("Select all"), Qt::LeftButton);
        QTest::mouseClick(driver.button(QStringLiteral("Upload to %1 boards").arg(count)), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<UploadJobTable>(), waitMs);
        UploadJobTable* table = driver.visible<UploadJobTable>();
        QTRY_COMPARE_WITH_TIMEOUT(table->model()->rowCount(), count, waitMs);
        QTest::qWait(50);
        QVERIFY(!table->horizontalScrollBar()->isVisible());
        const int portWidth = table->header()->sectionSize(UploadJobTable::PortColumn);
        for (const int number : pluggedPorts.first(count)) {
            const QModelIndex port = table->model()->index(
                static_cast<UploadJobTableModel*>(table->model())->rowOfPort(portOf(number)), 0);
            QVERIFY2(portWidth >= table->sizeHintForIndex(port).width(), qPrintable(portOf(number)));
            QVERIFY(table->cancelButton(portOf(number)));
        }
        driver.saveScreenshot(
            QStringLiteral("layout-%1x%2-%3-rows").arg(size.width()).arg(size.height()).arg(count));
        driver.window().contentView().session().cancelAll();
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isUploading(), waitMs);
        QVERIFY(table->cancelButtons().isEmpty());
    }

    // Long ports that differ inside still read apart in the list: they are shortened where they are alike.
    void longPortsStayApart()
    {
        const WindowDesk desk(hangingUploads());
        // At the default size, where the steps stand beside the rows and the list is narrowest.
        WindowDriver driver(desk.dependencies());
        driver.window().resize(MainWindow::defaultSize());
        launchReady(driver, desk);
        if (QTest::currentTestFailed())
            return;
        chooseImage(driver);
        // Named by serial number: alike but for a digit inside, far from either end.
        for (int number = 1; number <= 4; ++number) {
            desk.boards().send(StandInDesk::megaAdded(
                QStringLiteral("/tmp/a-fixture-folder-on-the-hub/dev/cu.usbmodem857353139323%1F0C1A1")
                    .arg(number),
                QStringLiteral("SN%1").arg(number)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows().size(), 4, waitMs);
        QListView* list = boardList(driver);
        QVERIFY(list);
        QTest::qWait(50);
        QSet<QString> shown;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QString text = list->model()->index(row, 0).data().toString();
            const int room = list->viewport()->width() -
                             list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list);
            QVERIFY2(list->fontMetrics().horizontalAdvance(text) > room, "the row is too long to show whole");
            shown << list->fontMetrics().elidedText(text, list->textElideMode(), room);
        }
        QCOMPARE(shown.size(), 4);
    }

    // Tab goes through the controls in reading order, top to bottom and left to right, with no stop that
    // cannot be seen, and every control it stops at looks different while it has the focus.
    void tabFollowsTheReadingOrder()
    {
        const WindowDesk desk(hangingUploads());
        WindowDriver driver(desk.dependencies());
        launchReady(driver, desk);
        if (QTest::currentTestFailed())
            return;
        chooseImage(driver);
        plugIn(desk, 2);
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows().size(), 2, waitMs);
        driver.tickBoard(rowOf(2));
        QTRY_COMPARE(driver.chosenBoardRows(), QStringList{rowOf(2)});

        const auto walk = [&driver] {
            QPushButton* first = driver.button("Browse...");
            QWidget* start = first->isEnabled() ? static_cast<QWidget*>(first)
                                                : static_cast<QWidget*>(driver.checkBox("Select all"));
            driver.window().activateWindow();
            start->setFocus(Qt::TabFocusReason);
            QStringList names{focusName(QApplication::focusWidget())};
            QList<std::pair<QWidget*, QImage>> focused{{start, start->grab().toImage()}};
            for (int step = 0; step < 30; ++step) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget* now = QApplication::focusWidget();
                if (now == start) {
                    // Reached by the keyboard this time.
                    focused.first().second = start->grab().toImage();
                    break;
                }
                names << focusName(now);
                if (now)
                    focused.append({now, now->grab().toImage()});
            }
            // Seen again without the focus, each looks different.
            for (const auto& [widget, image] : focused) {
                QPushButton* elsewhere =
                    driver.button(widget == driver.button("Copy") ? "Save Transcript..." : "Copy");
                elsewhere->setFocus(Qt::TabFocusReason);
                if (widget->grab().toImage() == image)
                    return names << QStringLiteral("no focus shown on ") + focusName(widget);
            }
            return names;
        };

        QCOMPARE(walk().join(" | "), (QStringList{"Browse...", "Firmware file:", "Detect Boards",
                                                  "Select all", "Boards:", "3. Upload Firmware",
                                                  "Upload automatically when a board is plugged in",
                                                  "Save Transcript...", "Copy", "Console Output"})
                                         .join(" | "));

        // While two boards upload: the rows with their Cancels come between the steps and the console.
        driver.tickBoard(rowOf(10));
        QTest::mouseClick(driver.button("Upload to 2 boards"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            driver.visible<UploadJobTable>() ? driver.visible<UploadJobTable>()->cancelButtons().size() : 0,
            2, waitMs);
        QVERIFY(!driver.button("Browse...")->isEnabled());
        QVERIFY(!driver.picker("Firmware file:")->isEnabled());
        QCOMPARE(walk().join(" | "),
                 (QStringList{"Select all", "Boards:", "Cancel all uploads",
                              "Upload automatically when a board is plugged in", "Uploads",
                              "Cancel upload to /dev/ttyACM2", "Cancel upload to /dev/ttyACM10",
                              // The row the focus landed on shows its transcript: the way back.
                              "Window Console", "Save Transcript...", "Copy", "Console Output"})
                     .join(" | "));
        driver.window().contentView().session().cancelAll();
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isUploading(), waitMs);
        QVERIFY(driver.button("Browse...")->isEnabled());
    }

    // Nothing listed is said in words: a folder without images, and no board after looking for them.
    void emptyListsSayWhy()
    {
        const WindowDesk desk(hangingUploads());
        const QString empty = desk.home().scratchPath() + QStringLiteral("/empty");
        QDir().mkpath(empty);
        WindowDriver driver(desk.dependencies(empty));
        launchReady(driver, desk);
        if (QTest::currentTestFailed())
            return;
        const QString noBoard =
            QStringLiteral("No USB serial board found. Plug one in, or press Detect Boards.");
        // The watch has reported that nothing is there.
        QTRY_VERIFY_WITH_TIMEOUT(driver.showsText(noBoard), waitMs);
        QVERIFY(!driver.showsText(QStringLiteral("No .hex files in this folder")));
        QTest::mouseClick(driver.button("Browse..."), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.showsText(QStringLiteral("No .hex files in this folder")), waitMs);
        QVERIFY(!driver.picker("Firmware file:"));

        plugIn(desk, 1);
        QTRY_VERIFY_WITH_TIMEOUT(driver.showsText(QStringLiteral("1 board found")), waitMs);
        QVERIFY(!driver.showsText(noBoard));
        desk.boards().send(StandInDesk::removed(portOf(pluggedPorts.first())));
        QTRY_VERIFY_WITH_TIMEOUT(driver.showsText(noBoard), waitMs);
        // A detection that finds nothing says so too, and not while it runs.
        QTest::mouseClick(driver.button("Detect Boards"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isDetecting(), waitMs);
        QVERIFY(driver.showsText(noBoard));
    }

    // The first launch opens at a size that shows every step and the console on a 1366 x 768 screen; the
    // next one where and as large as the window was closed.
    void theWindowsSizeIsRemembered()
    {
        const WindowDesk desk({.remembers = true});
        const ContentView::Dependencies dependencies = desk.dependencies();
        {
            MainWindow first(dependencies);
            QCOMPARE(first.size(), MainWindow::defaultSize()
                                       .boundedTo(first.screen()->availableGeometry().size() - QSize(0, 40))
                                       .expandedTo(QSize(600, 600)));
            QVERIFY(MainWindow::defaultSize().width() <= 1366 &&
                    MainWindow::defaultSize().height() <= 768 - 60);
            first.show();
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            // Within the test screen, so that nothing has to move it back onto the screen.
            first.resize(700, 600);
            QTRY_COMPARE(first.size(), QSize(700, 600));
            first.close();
        }
        MainWindow second(dependencies);
        QCOMPARE(second.size(), QSize(700, 600));
    }

    // At its default size the ready window shows every step and the console without scrolling.
    void theDefaultSizeShowsEveryStep()
    {
        const WindowDesk desk(hangingUploads());
        WindowDriver driver(desk.dependencies());
        driver.window().resize(MainWindow::defaultSize());
        launchReady(driver, desk);
        if (QTest::currentTestFailed())
            return;
        chooseImage(driver);
        plugIn(desk, 4);
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows().size(), 4, waitMs);
        QTest::qWait(50);
        auto* column = driver.visible<ReadyColumn>();
        QVERIFY(column);
        QVERIFY2(!column->verticalScrollBar()->isVisible(), "every step and the console show at once");
    }

    // The console takes the height the window has to spare and never less than 200 points; the steps and
    // the rows keep their natural height; a maximised window is not left empty; the console's text is
    // the desktop's fixed-width font, readable.
    void theConsoleTakesTheRoom_data()
    {
        QTest::addColumn<QSize>("size");
        // No rows yet, four uploads running, four done.
        QTest::addColumn<QString>("rows");
        for (const QSize size : {QSize(600, 600), QSize(1366, 768), QSize(1920, 1080)}) {
            for (const char* rows : {"none", "running", "done"})
                QTest::addRow("%dx%d, %s", size.width(), size.height(), rows)
                    << size << QString::fromLatin1(rows);
        }
    }

    void theConsoleTakesTheRoom()
    {
        QFETCH(QSize, size);
        QFETCH(QString, rows);
        const WindowDesk desk(rows == "done" ? WindowDesk::Options{} : hangingUploads());
        WindowDriver driver(desk.dependencies());
        driver.window().resize(size);
        launchReady(driver, desk);
        if (QTest::currentTestFailed())
            return;
        chooseImage(driver);
        // One board as a newcomer starts with (the steps at their shortest), or a desk of them.
        const int boards = rows == "none" ? 1 : 4;
        plugIn(desk, boards);
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows().size(), boards, waitMs);
        if (rows != "none") {
            QTest::mouseClick(driver.checkBox("Select all"), Qt::LeftButton);
            QTest::mouseClick(driver.button(QStringLiteral("Upload to %1 boards").arg(boards)),
                              Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(driver.visible<UploadJobTable>(), waitMs);
            UploadJobTable* table = driver.visible<UploadJobTable>();
            if (rows == "running")
                QTRY_COMPARE_WITH_TIMEOUT(table->cancelButtons().size(), boards, waitMs);
            else
                QTRY_VERIFY_WITH_TIMEOUT(
                    table->model()->rowCount() == boards && !driver.state().isUploading(), waitMs);
        }
        QTest::qWait(50);
        QCOMPARE(driver.window().size(), size);

        TranscriptView* console = driver.transcript(QStringLiteral("Console Output"));
        QVERIFY(console);
        QVERIFY2(console->height() >= 200, qPrintable(QString::number(console->height())));
        QVERIFY(QFontInfo(console->font()).fixedPitch());
        QVERIFY(console->font().pointSizeF() >= 10);
        QVERIFY(console->font().pointSizeF() >=
                QFontDatabase::systemFont(QFontDatabase::FixedFont).pointSizeF());
        if (UploadJobTable* table = driver.visible<UploadJobTable>()) {
            // Every row shows whole.
            const QModelIndex last = table->model()->index(table->model()->rowCount() - 1, 0);
            QVERIFY(table->viewport()->rect().contains(table->visualRect(last)));
        }
        driver.saveScreenshot(QStringLiteral("room-%1x%2-%3").arg(size.width()).arg(size.height()).arg(rows));
        auto* column = driver.visible<ReadyColumn>();
        QVERIFY(column);
        if (column->isSideBySide()) {
            QVERIFY(!column->verticalScrollBar()->isVisible());
            // The console reaches down to the window's bottom edge, all but the margin.
            const QRect panel = inWindow(*driver.visible<ConsolePanel>(), driver.window());
            QVERIFY2(driver.window().height() - panel.bottom() <= 30,
                     qPrintable(QString::number(panel.bottom())));
            // The steps keep their natural height, whatever the window's.
            for (const QGroupBox* step : driver.visible<WorkflowPanel>()->findChildren<QGroupBox*>())
                QCOMPARE(step->height(), step->sizeHint().height());
        }
        if (size.width() >= 1366) {
            const double empty = emptyShare(driver);
            QVERIFY2(empty <= 0.2, qPrintable(QStringLiteral("%1 % empty").arg(empty * 100, 0, 'f', 1)));
        }
        if (rows == "running") {
            driver.window().contentView().session().cancelAll();
            QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isUploading(), waitMs);
        }
    }

    // Choosing an image, choosing a row and going back to the window's console move nothing: the room for
    // the image's summary and for the way back is kept from the start.
    void nothingMovesOnAChoice_data() { addWindowSizes(); }

    void nothingMovesOnAChoice()
    {
        QFETCH(QSize, size);
        WindowDesk::Options options = hangingUploads();
        options.images = QStringList{QStringLiteral("blink.hex"), QStringLiteral("fade.hex")};
        const WindowDesk desk(options);
        WindowDriver driver(desk.dependencies());
        driver.window().resize(size);
        launchReady(driver, desk);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(driver.button("Browse..."), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.picker("Firmware file:"), waitMs);
        // Long ports, as the bench has: the console's caption names the chosen row's.
        for (int number = 1; number <= 2; ++number) {
            desk.boards().send(StandInDesk::megaAdded(
                QStringLiteral("/tmp/a-fixture-folder-on-the-hub/dev/cu.usbmodem%1101").arg(number),
                QStringLiteral("SN%1").arg(number)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows().size(), 2, waitMs);
        QTest::qWait(50);
        auto* column = driver.visible<ReadyColumn>();
        QVERIFY(column);
        const QList<QWidget*> watched{driver.button("Detect Boards"),
                                      driver.checkBox("Select all"),
                                      boardList(driver),
                                      driver.button("3. Upload Firmware"),
                                      driver.checkBox("Upload automatically when a board is plugged in"),
                                      driver.visible<ConsolePanel>(),
                                      driver.button("Save Transcript..."),
                                      driver.button("Copy")};
        for (const QWidget* widget : watched)
            QVERIFY(widget);
        const auto places = [&watched, column] {
            QList<QRect> found;
            for (const QWidget* widget : watched)
                found << inWindow(*widget, *column->widget());
            if (const auto* table = column->findChild<UploadJobTable*>(); table && table->isVisible())
                found << inWindow(*table, *column->widget());
            return found;
        };
        const QList<QRect> before = places();

        driver.choose(driver.picker("Firmware file:"), QStringLiteral("fade.hex"));
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().selectedImageReport().has_value(), waitMs);
        QTest::qWait(50);
        QCOMPARE(places(), before);

        QTest::mouseClick(driver.checkBox("Select all"), Qt::LeftButton);
        QTest::mouseClick(driver.button("Upload to 2 boards"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            driver.visible<UploadJobTable>() ? driver.visible<UploadJobTable>()->cancelButtons().size() : 0,
            2, waitMs);
        QTest::qWait(50);
        const QList<QRect> uploading = places();
        UploadJobTable* table = driver.visible<UploadJobTable>();
        const QModelIndex row = table->model()->index(0, UploadJobTable::PortColumn);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(row).center());
        QTRY_VERIFY(driver.button("Window Console"));
        QTest::qWait(50);
        QCOMPARE(places(), uploading);
        QTest::mouseClick(driver.button("Window Console"), Qt::LeftButton);
        QTRY_VERIFY(!driver.button("Window Console"));
        QTest::qWait(50);
        QCOMPARE(places(), uploading);
        driver.window().contentView().session().cancelAll();
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isUploading(), waitMs);
    }

    // Every column the rows show holds its words whole, while the uploads run and once they have ended;
    // a wide window shows every column.
    void theRowsColumnsFitTheirWords_data() { addWindowSizes(); }

    void theRowsColumnsFitTheirWords()
    {
        QFETCH(QSize, size);
        const WindowDesk desk(hangingUploads());
        WindowDriver driver(desk.dependencies());
        driver.window().resize(size);
        launchReady(driver, desk);
        if (QTest::currentTestFailed())
            return;
        chooseImage(driver);
        plugIn(desk, 4);
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows().size(), 4, waitMs);
        QTest::mouseClick(driver.checkBox("Select all"), Qt::LeftButton);
        QTest::mouseClick(driver.button("Upload to 4 boards"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            driver.visible<UploadJobTable>() ? driver.visible<UploadJobTable>()->cancelButtons().size() : 0,
            4, waitMs);
        UploadJobTable* table = driver.visible<UploadJobTable>();
        const auto checkWords = [table, size] {
            QVERIFY(!table->horizontalScrollBar()->isVisible());
            const QHeaderView& header = *table->header();
            // The flashed serial number's column is there only when boards get numbers, which these do not.
            QVERIFY(header.isSectionHidden(UploadJobTable::FlashedSerialColumn));
            for (int column = 0; column < UploadJobTable::CancelColumn; ++column) {
                if (size.width() >= 1920 && column != UploadJobTable::FlashedSerialColumn)
                    QVERIFY2(!header.isSectionHidden(column), qPrintable(QString::number(column)));
                if (header.isSectionHidden(column))
                    continue;
                QVERIFY(header.sectionSize(column) >= header.sectionSizeHint(column));
                for (int row = 0; row < table->model()->rowCount(); ++row) {
                    const QModelIndex cell = table->model()->index(row, column);
                    QVERIFY2(header.sectionSize(column) >= table->sizeHintForIndex(cell).width(),
                             qPrintable(cell.data().toString()));
                }
            }
            for (const QWidget* cancel : table->cancelButtons())
                QVERIFY(cancel->width() >= cancel->sizeHint().width());
        };
        QTest::qWait(50);
        checkWords();
        if (QTest::currentTestFailed())
            return;
        driver.window().contentView().session().cancelAll();
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isUploading(), waitMs);
        QTRY_VERIFY(table->cancelButtons().isEmpty());
        QTest::qWait(50);
        QCOMPARE(driver.listedBoards().size(), 4);
        checkWords();
        driver.saveScreenshot(QStringLiteral("columns-%1x%2").arg(size.width()).arg(size.height()));
    }

    // About is as wide as its title, and says what it knows of the tool.
    void aboutSaysWhatItKnows()
    {
        QCOMPARE(AboutDialog::details(std::nullopt, ToolVersion::Presence::Missing).split(u'\n').last(),
                 QStringLiteral("arduino-cli version: not installed"));
        QCOMPARE(AboutDialog::details(std::nullopt, ToolVersion::Presence::Installed).split(u'\n').last(),
                 QStringLiteral("arduino-cli version: unknown"));
        QCOMPARE(AboutDialog::details(QStringLiteral("1.1.1"), ToolVersion::Presence::Installed)
                     .split(u'\n')
                     .last(),
                 QStringLiteral("arduino-cli version: 1.1.1"));

        const WindowDesk desk(hangingUploads());
        WindowDriver driver(desk.dependencies());
        launchReady(driver, desk);
        if (QTest::currentTestFailed())
            return;
        driver.window().showAbout();
        QMessageBox* box = driver.alert(QStringLiteral("About Vantrel Firmware Uploader"));
        QVERIFY(box);
        QTRY_VERIFY(box->width() >= AboutDialog::widthForTitle(*box));
        QVERIFY(AboutDialog::widthForTitle(*box) > box->fontMetrics().horizontalAdvance(box->windowTitle()));
        driver.answer(QStringLiteral("About Vantrel Firmware Uploader"), QStringLiteral("OK"));
    }
};

QTEST_MAIN(WindowLayoutTest)
#include "tst_WindowLayout.moc"
