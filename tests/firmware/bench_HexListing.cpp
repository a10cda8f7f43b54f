// Lists a folder of 10,000 .hex entries and prints how long the worker takes and how long the GUI
// thread is held up while the result is applied.
#include "core/WindowState.h"
#include "firmware/FirmwareFolder.h"
#include "firmware/HexFolderListing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    const QCoreApplication app(argc, argv);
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

    WindowState state;
    FirmwareFolder folder(state, [](const QString&) { return std::nullopt; });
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
    QObject::connect(&folder, &FirmwareFolder::hexFilesLoaded, &app,
                     [&] { QTimer::singleShot(50, &app, &QCoreApplication::quit); });
    QTimer::singleShot(0, &app, [&] {
        ticker.start();
        sinceTick.start();
        total.start();
        folder.loadHexFiles(dir.path());
        callNs = total.nsecsElapsed();
    });
    qint64 loadedNs = 0;
    QObject::connect(&folder, &FirmwareFolder::hexFilesLoaded, &app,
                     [&] { loadedNs = total.nsecsElapsed(); });
    QCoreApplication::exec();

    std::printf("entries: %d (all .hex)\n", entryCount);
    std::printf("worker (list, filter, sort), best of 5: %.1f ms\n", bestWorkerMs);
    std::printf("loadHexFiles returns after: %.3f ms\n", callNs / 1e6);
    std::printf("listing applied after: %.1f ms\n", loadedNs / 1e6);
    std::printf("longest GUI-thread stall meanwhile: %.2f ms\n", longestGapNs / 1e6);
    std::printf("applied %lld files\n", static_cast<long long>(state.hexFiles().size()));
    return 0;
}
