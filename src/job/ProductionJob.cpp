#include "job/ProductionJob.h"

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
    // The record folder stays each station's own: the window's is its user's data folder, no path for
    // another station to write to.
    return job;
}
