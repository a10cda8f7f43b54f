/*
 * Sets up what an end-to-end case needs to open the real window: a folder with a firmware image, a
 * record folder in the bench's scratch space, and the window itself. The overload taking a
 * firmware folder only turns it into a folder chooser and hands over to the other, which fills in
 * the record folder, shows the window and waits for its workflow panel.
 */
#include "BenchWindow.h"

#include "ui/WorkflowPanel.h"

#include <QDir>
#include <QFile>
#include <QTest>

QString benchFirmwareFolder(const BenchHome& home, const QString& folderName, const QString& marker,
                            const QString& fileName)
{
    const QString folder = home.scratchPath() + u'/' + folderName;
    // QFile::copy() creates no folders, so the target must exist first.
    QDir().mkpath(folder);
    const QString name =
        fileName.isEmpty() ? QStringLiteral("bench-") + marker + QStringLiteral(".hex") : fileName;
    QFile::copy(BenchHome::firmwarePath(marker), folder + u'/' + name);
    return folder;
}

QString benchRecordFolder(const BenchHome& home)
{
    return home.scratchPath() + QStringLiteral("/records");
}

std::unique_ptr<WindowDriver> openBenchWindow(const BenchHome& home, const QString& firmwareFolder)
{
    ContentView::Dependencies dependencies;
    if (!firmwareFolder.isEmpty())
        dependencies.folderChooser = [firmwareFolder](const QString&) {
            return std::optional(firmwareFolder);
        };
    return openBenchWindow(home, std::move(dependencies));
}

std::unique_ptr<WindowDriver> openBenchWindow(const BenchHome& home, ContentView::Dependencies dependencies)
{
    if (dependencies.uploadRecordFolder.isEmpty())
        dependencies.uploadRecordFolder = benchRecordFolder(home);
    // The record folder must be settled before this line, which moves the dependencies away.
    auto driver = std::make_unique<WindowDriver>(std::move(dependencies));
    driver->show();
    // The ready screen comes once the check has found the bench's arduino-cli.
    if (!QTest::qWaitFor([&driver] { return driver->visible<WorkflowPanel>() != nullptr; }, 30000))
        return nullptr;
    return driver;
}
