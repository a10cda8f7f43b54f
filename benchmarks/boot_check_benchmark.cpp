// What the boot check adds to an upload on the bench: one simulated Mega 2560, the test firmware flashed
// through the station (real avrdude) again and again, alternately without the check and with a check for
// the line the firmware prints. Prints each upload's time from start to end, the medians, and the check's
// own part (opening the port, the board's restart, its first line). Figures only: nothing passes or fails.
// Usage: boot-check-benchmark [uploads of each kind, default 7]
#include "BenchmarkFigures.h"
#include "BenchHome.h"
#include "StationFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace {

using BenchmarkFigures::listed;
using BenchmarkFigures::median;
using BenchmarkFigures::waitFor;

QTextStream out(stdout);

struct Upload
{
    double seconds = -1;      // start to the job's end
    double checkSeconds = -1; // the check alone: the Checking phase to the end
};

Upload uploadOnce(StationFixture& fixture, const QString& port)
{
    QElapsedTimer clock;
    fixture.tick({port});
    clock.start();
    fixture.station.uploadToTickedBoards();
    qint64 checkingAt = -1;
    const bool ended = waitFor(
        [&] {
            const UploadJob* job = fixture.station.singleUpload();
            if (job && checkingAt < 0 && job->isChecking())
                checkingAt = clock.elapsed();
            return job && job->hasEnded();
        },
        120000);
    Upload upload;
    if (!ended || fixture.station.singleUpload()->outcome() != UploadOutcome::Done)
        return upload;
    upload.seconds = double(clock.elapsed()) / 1000.0;
    if (checkingAt >= 0)
        upload.checkSeconds = double(clock.elapsed() - checkingAt) / 1000.0;
    return upload;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;

    BenchHome home;
    if (!home.installCore() || !home.plugInBoard(1)) {
        out << "The bench could not be set up.\n";
        return 1;
    }
    StationFixture fixture;
    QSignalSpy settled(&fixture.station.tracker(), &BoardTracker::firstListingSettled);
    fixture.station.startWatching();
    if (!waitFor([&] { return settled.count() > 0 && fixture.boardPorts().size() == 1; }, 30000)) {
        out << "The board was not listed.\n";
        return 1;
    }
    fixture.station.setImage(BenchHome::firmwarePath(QStringLiteral("alpha")));
    const QString port = home.boardPort(1);
    const BootCheckSettings check{QStringLiteral("^bench firmware alpha$"), 10};

    QList<double> without, with, checkOnly;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        // Alternating, so that a slower moment of the machine falls on both kinds alike.
        for (const bool checked : {false, true}) {
            fixture.station.setBootCheck(checked ? std::optional(check) : std::nullopt);
            const Upload upload = uploadOnce(fixture, port);
            if (upload.seconds < 0) {
                out << "An upload did not end done:\n" << fixture.transcript().right(2000) << "\n";
                return 1;
            }
            (checked ? with : without).append(upload.seconds);
            if (checked)
                checkOnly.append(upload.checkSeconds);
        }
    }
    out << "Boot check on the bench: bench-alpha.hex (456 bytes) onto one simulated Mega 2560, "
        << repetitions << " uploads of each kind, alternating\n";
    out << "| upload | median (s) | each (s) |\n|---|---|---|\n";
    out << "| without the check | " << QString::number(median(without), 'f', 2) << " | " << listed(without)
        << " |\n";
    out << "| with the check | " << QString::number(median(with), 'f', 2) << " | " << listed(with) << " |\n";
    out << "| the check alone (Checking to done) | " << QString::number(median(checkOnly), 'f', 2) << " | "
        << listed(checkOnly) << " |\n";
    out << "Added per board (median with - median without): "
        << QString::number(median(with) - median(without), 'f', 2) << " s\n";
    return 0;
}
