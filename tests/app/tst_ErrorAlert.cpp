#include "FakeHome.h"
#include "WindowDriver.h"
#include "ui/WorkflowPanel.h"

#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int waitMs = 20000;

// Its watch sees no board come or go; a listing of the boards fails.
const QString toolWhoseListingFails =
    QStringLiteral("case \"$1 $2\" in\n"
                   "  'board list') [ \"$3\" = --watch ] && exec sleep 1000; exit 3 ;;\n"
                   "  *) exit 9 ;;\n"
                   "esac\n");

} // namespace

// Whatever raises an error while the error alert is shown, the alert goes on saying what the operator
// has not read yet, and the latest error comes last.
class ErrorAlertTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anErrorRaisedWhileTheAlertIsShownJoinsIt_data()
    {
        QTest::addColumn<QString>("raisedBy");
        QTest::addColumn<QString>("error");
        QTest::newRow("the firmware folder") << "Browse..."
                                             << "Failed to read directory: No such file or directory";
        QTest::newRow("a board detection") << "Detect Boards"
                                           << "Command failed with exit code 3";
    }

    void anErrorRaisedWhileTheAlertIsShownJoinsIt()
    {
        QFETCH(QString, raisedBy);
        QFETCH(QString, error);
        FakeHome home;
        home.writeTool(toolWhoseListingFails);
        const QTemporaryDir scratch;
        ContentView::Dependencies dependencies;
        dependencies.folderChooser = [&scratch](const QString&) {
            return std::optional<QString>(scratch.filePath(QStringLiteral("gone")));
        };
        WindowDriver driver(std::move(dependencies));
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);

        const QString first =
            QStringLiteral("Could not save the transcript to /media/usb/log.txt: Read-only");
        driver.window().contentView().state().raiseError(first);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Error"), waitMs);
        QCOMPARE(driver.alert("Error")->informativeText(), first);

        QTest::mouseClick(driver.button(raisedBy), Qt::LeftButton);
        const QString joined = first + QStringLiteral("\n\n") + error;
        QTRY_COMPARE_WITH_TIMEOUT(driver.state().errorMessage(), joined, waitMs);
        // The one alert says both, as it is on screen.
        QTRY_COMPARE_WITH_TIMEOUT(driver.alert("Error")->informativeText(), joined, waitMs);

        // Closed, it is gone; the next error is the alert's alone.
        driver.answer("Error", "OK");
        QVERIFY(!driver.alert("Error"));
        QTest::mouseClick(driver.button(raisedBy), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Error"), waitMs);
        QCOMPARE(driver.alert("Error")->informativeText(), error);
    }
};

QTEST_MAIN(ErrorAlertTest)
#include "tst_ErrorAlert.moc"
