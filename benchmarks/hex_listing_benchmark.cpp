// Chooses a folder of 10,000 .hex entries in the real window and prints how long the worker takes to
// list it, when the list is applied, and the longest time the GUI thread was held up meanwhile
// (the file picker being filled included).
#include "app/MainWindow.h"
#include "firmware/FirmwareFolder.h"
#include "firmware/HexFolderListing.h"
#include "ui/WindowState.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    constexpr int entryCount = 10000;
    const QTemporaryDir dir;
    for (int i = 0; i < entryCount; ++i) {
        QFile file(dir.path() + QStringLiteral("/firmware-build-%1.hex").arg(entryCount - i));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
    }

    double bestWorkerMs = 1e9;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const HexFolderListing::Result result = HexFolderListing::read(dir.path());
        bestWorkerMs = std::min(bestWorkerMs, timer.nsecsElapsed() / 1e6);
        if (result.hexFiles.size() != entryCount)
            return 1;
    }

    // The window in its ready state, with a chooser that answers the big folder at once.
    const QTemporaryDir home;
    QDir().mkpath(home.path() + QStringLiteral("/bin"));
    QFile tool(home.path() + QStringLiteral("/bin/arduino-cli"));
    if (!tool.open(QIODevice::WriteOnly))
        return 1;
    tool.close();
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString folderPath = dir.path();
    ContentView::Dependencies dependencies;
    dependencies.folderChooser = [folderPath](const QString&) { return std::optional(folderPath); };
    MainWindow window(std::move(dependencies));
    window.show();
    ContentView& view = window.contentView();
    QElapsedTimer waited;
    waited.start();
    while (view.state().isCheckingInstallation() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    // A zero-interval timer ticks whenever the event loop is free: the longest gap between ticks is
    // the longest time the window could not have repainted or taken input.
    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.start();
    });

    QElapsedTimer total;
    qint64 callNs = 0;
    qint64 loadedNs = 0;
    QObject::connect(&view.session().firmwareFolder(), &FirmwareFolder::hexFilesLoaded, &app, [&] {
        loadedNs = total.nsecsElapsed();
        QTimer::singleShot(100, &app, &QCoreApplication::quit);
    });
    QTimer::singleShot(0, &app, [&] {
        ticker.start();
        sinceTick.start();
        total.start();
        view.session().selectHexDirectory();
        callNs = total.nsecsElapsed();
    });
    QApplication::exec();

    std::printf("| %d .hex entries: worker lists, filters and sorts them (best of 5) | %.1f ms |\n",
                entryCount, bestWorkerMs);
    std::printf("| choosing the folder returns to the event loop after | %.2f ms |\n", callNs / 1e6);
    std::printf("| the list is applied and the file picker filled after | %.1f ms |\n", loadedNs / 1e6);
    std::printf("| longest GUI-thread stall meanwhile | %.1f ms |\n", longestGapNs / 1e6);
    return view.state().hexFiles().size() == entryCount ? 0 : 1;
}
