// How long the image checks take on the largest image a Mega 2560 takes (253,952 data bytes as Intel
// HEX, about 700 KB), and the progress parser on an hour of avrdude's chatter. Both run as the output
// or the file arrives; the figures say whether they need a worker thread.
#include "IntelHexImage.h"
#include "boards/UploadProgressParser.h"
#include "firmware/HexImageCheck.h"
#include "firmware/ImageInspection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Data from 0 up to the bootloader, 16 bytes a record, as avr-objcopy writes it.
QByteArray largestImage()
{
    return IntelHexImage::upTo(HexImageCheck::bootloaderStart, [](quint32 address) {
        QByteArray data(16, '\0');
        for (int i = 0; i < 16; ++i)
            data[i] = char((address + quint32(i)) * 7);
        return data;
    });
}

double bestOf(int runs, const std::function<void()>& work)
{
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray image = largestImage();
    if (!HexImageCheck::check(image).isAccepted())
        return 1;
    const double checkMs = bestOf(10, [&image] { HexImageCheck::check(image); });

    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("largest.hex"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
        return 1;
    file.close();
    const double readAndCheckMs = bestOf(10, [&path] { ImageInspection::readAndCheck(path); });

    // A bar line and a few lines of chatter, repeated: far more than any real upload writes.
    QString output;
    const QString bar =
        QStringLiteral("\nWriting | ") + QString(50, u'#') + QStringLiteral(" | 100% 4.20s\n\n");
    const QString chatter =
        QStringLiteral("avrdude: 253952 bytes of flash written\n"
                       "avrdude: verifying flash memory against /home/op/fw/largest.hex\n");
    while (output.size() < 8 * 1024 * 1024)
        output += bar + chatter;
    const double parseMs = bestOf(5, [&output] {
        UploadProgressParser parser;
        for (qsizetype at = 0; at < output.size(); at += 4096)
            parser.feed(QStringView(output).sliced(at, std::min<qsizetype>(4096, output.size() - at)));
    });

    std::printf("| Intel HEX check of the largest Mega 2560 image (%lld bytes, best of 10) | %.1f ms |\n",
                static_cast<long long>(image.size()), checkMs);
    std::printf("| the same image read from disk and checked (best of 10) | %.1f ms |\n", readAndCheckMs);
    std::printf(
        "| progress parser over 8 Mi characters of avrdude output in 4 KiB chunks (best of 5) | %.1f ms "
        "(%.0f MB/s) |\n",
        parseMs, output.size() / 1e6 / (parseMs / 1000));
    return 0;
}
