#include "FileBytes.h"
#include "StandInImage.h"
#include "WindowDesk.h"
#include "WindowDriver.h"
#include "ui/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace {

constexpr int waitMs = 20000;

} // namespace

// The window follows the chosen folder: what a build writes, renames or deletes there shows in the
// picker without a Browse, in the order a person counts.
class WatchedFolderWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void imagesComeAndGoInThePicker()
    {
        WindowDesk::Options options;
        options.images = {QStringLiteral("fw-10.hex"), QStringLiteral("fw-2.hex")};
        const WindowDesk desk(options);
        const QString folder = desk.imageFolder() + u'/';
        WindowDriver driver(desk.dependencies());
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        QTest::mouseClick(driver.button("Browse..."), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.picker("Firmware file:"), waitMs);
        QComboBox* picker = driver.picker("Firmware file:");
        QCOMPARE(driver.rows(picker), (QStringList{"Select a .hex file", "fw-2.hex", "fw-10.hex"}));
        driver.choose(picker, "fw-10.hex");
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isInspectingImage(), waitMs);
        QTest::qWait(300); // the image has been read once

        replaceFile(folder + "fw-1.hex", smallestImage);
        QTRY_COMPARE_WITH_TIMEOUT(driver.rows(picker),
                                  (QStringList{"Select a .hex file", "fw-1.hex", "fw-2.hex", "fw-10.hex"}),
                                  waitMs);
        QVERIFY(QFile::rename(folder + "fw-2.hex", folder + "fw-3.hex"));
        QTRY_COMPARE_WITH_TIMEOUT(driver.rows(picker),
                                  (QStringList{"Select a .hex file", "fw-1.hex", "fw-3.hex", "fw-10.hex"}),
                                  waitMs);
        QVERIFY(QFile::remove(folder + "fw-1.hex"));
        QTRY_COMPARE_WITH_TIMEOUT(driver.rows(picker),
                                  (QStringList{"Select a .hex file", "fw-3.hex", "fw-10.hex"}), waitMs);
        // Others coming and going leave the choice alone.
        QCOMPARE(picker->currentText(), QStringLiteral("fw-10.hex"));
        QCOMPARE(driver.state().selectedHexFile(), std::optional<QString>(folder + "fw-10.hex"));

        // The chosen image renamed: it is gone, and the window says so; its new name is listed.
        QVERIFY(QFile::rename(folder + "fw-10.hex", folder + "fw-20.hex"));
        const QString why =
            QStringLiteral("fw-10.hex is no longer on disk. Choose a firmware file to upload.");
        QTRY_VERIFY_WITH_TIMEOUT(driver.showsText(why), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(driver.rows(picker),
                                  (QStringList{"Select a .hex file", "fw-3.hex", "fw-20.hex"}), waitMs);
        QVERIFY(!driver.state().selectedHexFile());
        // Back under its name, it is no longer said to be gone; it is not chosen behind the operator's back.
        replaceFile(folder + "fw-10.hex", smallestImage);
        QTRY_COMPARE_WITH_TIMEOUT(driver.rows(picker),
                                  (QStringList{"Select a .hex file", "fw-3.hex", "fw-10.hex", "fw-20.hex"}),
                                  waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.showsText(why), waitMs);
        QVERIFY(!driver.state().selectedHexFile());
        QCOMPARE(picker->currentText(), QStringLiteral("Select a .hex file"));

        // Past twenty images, the filter field comes.
        const auto filter = [&] {
            for (QLineEdit* field : driver.window().findChildren<QLineEdit*>()) {
                if (field->accessibleName() == QStringLiteral("Filter firmware files") && field->isVisible())
                    return field;
            }
            return static_cast<QLineEdit*>(nullptr);
        };
        QVERIFY(!filter());
        for (int i = 30; i < 48; ++i)
            replaceFile(folder + QStringLiteral("fw-%1.hex").arg(i), smallestImage);
        QTRY_COMPARE_WITH_TIMEOUT(picker->count(), 22, waitMs);
        QVERIFY(filter());
        QTest::keyClicks(filter(), QStringLiteral("fw-2"));
        QCOMPARE(driver.rows(picker), (QStringList{"Select a .hex file", "fw-20.hex"}));
    }
};

QTEST_MAIN(WatchedFolderWindowTest)
#include "tst_WatchedFolderWindow.moc"
