/*
 * Checks how the application identifies itself: its name, version and desktop file name, the
 * window icon, and the text and behaviour of the About box. The identity is applied once before
 * the first test. Tests that need a window create a FakeHome and then a WindowDriver, so the home
 * outlives the window, and the About test reaches its box through the Help menu as a user would.
 * The helpers build the expected details text, find a menu entry and look into open boxes.
 */
#include "FakeHome.h"
#include "WindowDriver.h"
#include "app/AboutDialog.h"
#include "app/ApplicationIdentity.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

namespace {

// The version macro must be a string literal, since it is joined to its neighbours at compile
// time. Both values go into one arg() call, so a "%1" inside toolVersion would not be replaced in
// turn. With "1.1.1" the last line reads "arduino-cli version: 1.1.1".
QString detailsFor(const QString& toolVersion)
{
    return QStringLiteral("Version " VANTREL_PROJECT_VERSION "\nQt version %1\narduino-cli version: %2")
        .arg(QLatin1String(qVersion()), toolVersion);
}

// Compares texts exactly, including the "&" that marks a mnemonic, and looks only at direct
// entries of the menu, not at submenus. Returns null when nothing matches.
QAction* menuEntry(QMainWindow& window, const QString& menuTitle, const QString& text)
{
    for (QAction* menu : window.menuBar()->actions()) {
        if (menu->text() != menuTitle || !menu->menu())
            continue;
        for (QAction* entry : menu->menu()->actions()) {
            if (entry->text() == text)
                return entry;
        }
    }
    return nullptr;
}

QString informativeText(QMessageBox* box)
{
    return box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))->text();
}

int openAboutBoxes(QWidget& window)
{
    int open = 0;
    // Each comparison adds 0 or 1. Hidden boxes are left out, so one that is closed but not yet
    // deleted does not count.
    for (QMessageBox* box : window.findChildren<QMessageBox*>())
        open += box->isVisible() && box->windowTitle() == AboutDialog::title();
    return open;
}

} // namespace

class ApplicationIdentityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the other tests, when QTEST_MAIN has already created the
    // application object.
    void initTestCase() { ApplicationIdentity::apply(); }

    void namesItsDesktopEntryAndVersion()
    {
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("com.vantrel.FirmwareUploader"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral(VANTREL_PROJECT_VERSION));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Vantrel Firmware Uploader"));
    }

    void windowShowsThePackagedIcon()
    {
        FakeHome home;
        WindowDriver driver;
        const QImage shown = driver.window().windowIcon().pixmap(48, 48).toImage();
        // Two null images compare equal, so both are checked before the comparison below can mean
        // anything.
        QVERIFY(!shown.isNull());
        const QImage packaged = QIcon(QStringLiteral(VANTREL_PACKAGED_ICON)).pixmap(48, 48).toImage();
        QVERIFY(!packaged.isNull());
        QCOMPARE(shown, packaged);
        // Drawn, not an empty square: the board's green fills its middle.
        QVERIFY(shown.pixelColor(24, 40).alpha() == 255);
    }

    void aboutDetails_data()
    {
        QTest::addColumn<std::optional<QString>>("toolVersion");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tool version known")
            << std::optional<QString>(QStringLiteral("1.1.1")) << detailsFor("1.1.1");
        // An empty optional has to appear as the word "unknown".
        QTest::newRow("tool version not known") << std::optional<QString>() << detailsFor("unknown");
    }

    void aboutDetails()
    {
        QFETCH(std::optional<QString>, toolVersion);
        QFETCH(QString, expected);
        QCOMPARE(AboutDialog::details(toolVersion), expected);
    }

    void helpMenuOpensTheAboutBoxWithoutBlocking()
    {
        FakeHome home;
        // A tool that is there but tells no version.
        home.writeTool(QStringLiteral("exit 0"));
        WindowDriver driver;
        // Connected before the window is shown, so the signal cannot be missed however early the
        // version is read.
        QSignalSpy versionRead(&driver.window().contentView().session(),
                               &WindowSession::arduinoCliVersionRead);
        driver.show();
        // Waits until the read has finished: "unknown" below is then its result and not just the
        // starting value, and a late answer cannot replace the version set further down.
        QTRY_COMPARE_WITH_TIMEOUT(versionRead.count(), 1, 20000);
        QAction* about = menuEntry(driver.window(), QStringLiteral("&Help"),
                                   QStringLiteral("About Vantrel Firmware Uploader"));
        QVERIFY(about);
        about->trigger(); // returns at once: the box is open, not run

        QMessageBox* box = driver.alert(QStringLiteral("About Vantrel Firmware Uploader"));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Vantrel Firmware Uploader"));
        QCOMPARE(informativeText(box), detailsFor("unknown"));
        QVERIFY(!box->iconPixmap().isNull());
        driver.saveScreenshot("about");

        // A version learnt while the box is open shows at once, as plain text.
        driver.window().setArduinoCliVersion(QStringLiteral("<b>1.1.1</b>"));
        // The tags must come through literally, and the update must be there as soon as the setter
        // returns.
        QCOMPARE(informativeText(box), detailsFor("<b>1.1.1</b>"));
        QCOMPARE(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))->textFormat(),
                 Qt::PlainText);

        // Asking again raises the same box rather than stacking a second one.
        about->trigger();
        QCOMPARE(openAboutBoxes(driver.window()), 1);

        driver.answer(QStringLiteral("About Vantrel Firmware Uploader"), QStringLiteral("OK"));
        QTRY_COMPARE(openAboutBoxes(driver.window()), 0);
        // The next box starts from the version the window knows now.
        about->trigger();
        // Fetches the box anew, because the earlier pointer belongs to the box that was just
        // closed and may be deleted.
        QTRY_VERIFY(driver.alert(QStringLiteral("About Vantrel Firmware Uploader")));
        QCOMPARE(informativeText(driver.alert(QStringLiteral("About Vantrel Firmware Uploader"))),
                 detailsFor("<b>1.1.1</b>"));
    }
};

QTEST_MAIN(ApplicationIdentityTest)
#include "tst_ApplicationIdentity.moc"
