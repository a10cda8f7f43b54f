#include "job/ProductionJob.h"

#include <QDir>
#include <algorithm>
#include <chrono>

JobIdentity ProductionJob::identity() const
{
    return {name, fileSha256, imagePath, imageSha256};
}

StationOptions ProductionJob::stationOptions(StationOptions station) const
{
    station.retries = retries;
    if (silenceSeconds)
        station.timeLimits.upload.silence = std::chrono::seconds(*silenceSeconds);
    if (totalSeconds)
        station.timeLimits.upload.total = std::chrono::seconds(*totalSeconds);
    if (!slotNames.isEmpty())
        station.slotNames = SlotNames(slotNames);
    if (!recordFolder.isEmpty())
        station.recordFolder = recordFolder;
    // A job without one of them runs without it: the station's own would change what the job's boards get.
    station.serialNumbers = serialNumbers;
    station.bootCheck = bootCheck;
    station.fleetStore = fleetStore;
    station.job = identity();
    return station;
}

namespace {

std::optional<int> wholeSeconds(const std::optional<std::chrono::milliseconds>& limit,
                                std::chrono::seconds longest)
{
    if (!limit)
        return std::nullopt;
    // A job counts in whole seconds, within what it may set: a shorter limit is rounded up, not lost.
    return int(std::clamp(std::chrono::ceil<std::chrono::seconds>(*limit), std::chrono::seconds(1), longest)
                   .count());
}

} // namespace

ProductionJob ProductionJob::fromStation(const QString& name, const QString& imagePath,
                                         const QString& imageSha256, const StationOptions& station)
{
    ProductionJob job;
    job.name = name.trimmed();
    job.imagePath = imagePath;
    job.imageSha256 = imageSha256.toLower();
    job.retries = station.retries;
    job.silenceSeconds =
        wholeSeconds(station.timeLimits.upload.silence, TimeLimitSettings::longestUploadSilence);
    job.totalSeconds = wholeSeconds(station.timeLimits.upload.total, TimeLimitSettings::longestUploadTotal);
    job.slotNames = station.slotNames.names();
    job.serialNumbers = station.serialNumbers;
    // The station reads a relative number file from its record folder, which the job does not carry.
    if (job.serialNumbers && !job.serialNumbers->numberFile.isEmpty() && !station.recordFolder.isEmpty())
        job.serialNumbers->numberFile =
            QDir::cleanPath(QDir(station.recordFolder).absoluteFilePath(job.serialNumbers->numberFile));
    job.bootCheck = station.bootCheck;
    job.fleetStore = station.fleetStore;
    // The record folder stays each station's own: the window's is its user's data folder, no path for
    // another station to write to.
    return job;
}
