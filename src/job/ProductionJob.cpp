#include "job/ProductionJob.h"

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
    station.job = identity();
    return station;
}

namespace {

std::optional<int> wholeSeconds(const std::optional<std::chrono::milliseconds>& limit)
{
    if (!limit)
        return std::nullopt;
    return int(std::chrono::duration_cast<std::chrono::seconds>(*limit).count());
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
    job.silenceSeconds = wholeSeconds(station.timeLimits.upload.silence);
    job.totalSeconds = wholeSeconds(station.timeLimits.upload.total);
    job.slotNames = station.slotNames.names();
    // The record folder stays each station's own: the window's is its user's data folder, no path for
    // another station to write to.
    return job;
}
