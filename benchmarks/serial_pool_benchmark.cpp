// What a board's serial number costs on the disk: each reservation and each settling is one small state
// file written, flushed, renamed and its folder flushed, under the pool's lock, on a worker. The figures
// say how long a board waits for its number before the tool starts, how the state file grows with void
// numbers, and how long making the board's copy of the largest image takes.
#include "IntelHexImage.h"
#include "firmware/HexImageCheck.h"
#include "serial/SerialPatch.h"
#include "serial/SerialPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

struct Figures
{
    double medianMs = 0;
    double p95Ms = 0;
    double maxMs = 0;
};

Figures figuresOf(QList<double> times)
{
    std::ranges::sort(times);
    return {times.at(times.size() / 2), times.at(qsizetype(double(times.size()) * 0.95)), times.last()};
}

// Data from 0 up to 0x3D000, 16 bytes a record: the largest image that leaves the number its place.
QByteArray largeImage()
{
    return IntelHexImage::upTo(0x3D000, [](quint32 address) { return QByteArray(16, char(address / 16)); });
}

void measureFolder(const QString& label, const QString& parent)
{
    QTemporaryDir folder(parent + QStringLiteral("/serial-pool-XXXXXX"));
    if (!folder.isValid()) {
        std::printf("%-34s cannot make a folder in %s\n", qPrintable(label), qPrintable(parent));
        return;
    }
    SerialNumberScheme scheme;
    scheme.address = 0x3D000;
    scheme.first = 1;
    scheme.last = 1000000;
    SerialPool pool(scheme, folder.path());
    constexpr int boards = 200;
    QList<double> reserves;
    QList<double> settles;
    QElapsedTimer clock;
    for (int board = 0; board < boards; ++board) {
        clock.start();
        const SerialPool::Reserved reserved = pool.reserve();
        reserves.append(double(clock.nsecsElapsed()) / 1e6);
        clock.start();
        // One board in ten fails after writing began: its number is void and stays in the file.
        if (board % 10 == 9)
            (void)pool.voidNumber(*reserved.number);
        else
            (void)pool.use(*reserved.number);
        settles.append(double(clock.nsecsElapsed()) / 1e6);
    }
    const Figures reserve = figuresOf(reserves);
    const Figures settle = figuresOf(settles);
    std::printf("%-34s reserve median %.2f ms, p95 %.2f ms, max %.2f ms; settle median %.2f ms, p95 %.2f ms, "
                "max %.2f ms; state file %lld bytes after %d boards (%d void)\n",
                qPrintable(label), reserve.medianMs, reserve.p95Ms, reserve.maxMs, settle.medianMs,
                settle.p95Ms, settle.maxMs, qlonglong(QFileInfo(pool.stateFilePath()).size()), boards,
                boards / 10);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::printf(
        "Serial number pool: each step one durable write (write, fsync, rename, fsync of the folder)\n");
    measureFolder(QStringLiteral("temporary folder (tmpfs or disk)"), QDir::tempPath());
    measureFolder(QStringLiteral("home folder"), QDir::homePath());

    const QByteArray image = largeImage();
    SerialNumberScheme scheme;
    scheme.address = 0x3D000;
    scheme.format = SerialNumberScheme::Format::Ascii;
    scheme.width = 8;
    scheme.prefix = QStringLiteral("VT-");
    scheme.first = 1;
    scheme.last = 99999999;
    QList<double> patches;
    QElapsedTimer clock;
    for (int run = 0; run < 20; ++run) {
        clock.start();
        const auto patched = SerialPatch::apply(image, scheme, quint64(run + 1));
        patches.append(double(clock.nsecsElapsed()) / 1e6);
        if (!std::holds_alternative<SerialPatch::Patched>(patched))
            return 1;
    }
    const Figures patch = figuresOf(patches);
    std::printf("%-34s median %.1f ms, max %.1f ms for a %lld KB image (on the upload's worker)\n",
                "board's copy of the image", patch.medianMs, patch.maxMs, qlonglong(image.size() / 1024));
    return 0;
}
