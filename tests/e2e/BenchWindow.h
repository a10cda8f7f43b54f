#pragma once

#include "BenchHome.h"
#include "WindowDriver.h"

#include <QString>
#include <memory>

// How the end-to-end tests open the real window on the bench.

// The folder `folderName` in the bench home's scratch folder, holding the test image of `marker` alone,
// named `fileName` (bench-<marker>.hex when empty).
QString benchFirmwareFolder(const BenchHome& home, const QString& folderName, const QString& marker,
                            const QString& fileName = QString());

// Where the window opened on the bench keeps its upload record.
QString benchRecordFolder(const BenchHome& home);

// The window, shown and on its ready screen, its folder dialog answering `firmwareFolder` (the system's
// own when empty); null when the ready screen did not come.
std::unique_ptr<WindowDriver> openBenchWindow(const BenchHome& home,
                                              const QString& firmwareFolder = QString());

// The same with `dependencies` of the test's own (a slot dialog, the bench's sysfs tree); the record
// goes where benchRecordFolder() says unless they name a folder.
std::unique_ptr<WindowDriver> openBenchWindow(const BenchHome& home, ContentView::Dependencies dependencies);
