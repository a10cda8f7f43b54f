#include "FakeHome.h"
#include "WindowDriver.h"
#include "ui/ToolMissingScreen.h"
#include "ui/WorkflowPanel.h"

#include <QTest>

namespace {

constexpr int waitMs = 20000;

} // namespace

// Without a connection the operator puts arduino-cli into ~/bin by hand: the window moves on to the
// three steps by itself, or at once on "Check Again".
class ToolAppearsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aToolPutIntoBinIsFoundWhileTheScreenShows()
    {
        FakeHome home;
        WindowDriver driver;
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<ToolMissingScreen>(), waitMs);
        home.writeTool(QStringLiteral("case \"$1 $2\" in\n"
                                      "  'board list') [ \"$3\" = --watch ] && exec sleep 1000 ;;\n"
                                      "esac\n"));
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        QVERIFY(driver.state().consoleOutput().contains("arduino-cli found at " + home.toolPath()));
    }

    void checkAgainLooksAtOnce()
    {
        FakeHome home;
        WindowDriver driver;
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<ToolMissingScreen>(), waitMs);
        // Still missing: the screen comes back, the button with it.
        QTest::mouseClick(driver.button("Check Again"), Qt::LeftButton);
        QVERIFY(driver.state().isCheckingInstallation());
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<ToolMissingScreen>() && driver.button("Check Again"), waitMs);
        QVERIFY(!driver.state().arduinoCliInstalled());
    }
};

QTEST_MAIN(ToolAppearsTest)
#include "tst_ToolAppears.moc"
