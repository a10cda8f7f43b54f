#pragma once

#include "bootcheck/BootCheckSettings.h"
#include "fleet/FleetStoreSettings.h"
#include "serial/SerialNumberScheme.h"
#include "station/JobIdentity.h"
#include "station/StationOptions.h"

#include <QMap>
#include <QString>
#include <optional>

// A production job as an engineer decides it: which image (checked by its SHA-256), with which retries,
// time limits, slot names and record folder, how the operator view behaves, and whether boards get serial
// numbers, a boot check and a fleet store. A plain value; JobFile
// reads and writes it as a .vfjob file.
struct ProductionJob
{
    // The job file format this program reads and writes.
    static constexpr int format = 1;

    QString name;
    // The image's full path, and the SHA-256 its bytes must have (lower-case hex).
    QString imagePath;
    QString imageSha256;
    int retries = 0;
    // The upload's limits, whole seconds; none: the station's own.
    std::optional<int> silenceSeconds;
    std::optional<int> totalSeconds;
    // Slot names by USB path; empty: the station's own names stay.
    QMap<QString, QString> slotNames;
    // Where uploads.jsonl goes; empty: the station's own folder.
    QString recordFolder;
    bool startInOperatorView = false;
    // The engineer passphrase as EngineerPassphrase::hash() encodes it; empty: none is set.
    QString passphraseHash;
    // Each board's number of its own; its number file (if any) a full path. None: the same bytes for all.
    std::optional<SerialNumberScheme> serialNumbers;
    // The check of each board's line after its upload; none: off.
    std::optional<BootCheckSettings> bootCheck;
    // Where the record is sent on; none: it stays on the station.
    std::optional<FleetStoreSettings> fleetStore;
    // SHA-256 of the job file's bytes as read or written (lower-case hex); empty before either.
    QString fileSha256;

    // What the record and the station know the job by.
    JobIdentity identity() const;
    // `station`'s options as this job sets them: the station's name and station mode stay the station's; the
    // serial numbers, boot check and fleet store are the job's, off when the job has none.
    StationOptions stationOptions(StationOptions station) const;
    // A job that flashes `imagePath` (whose SHA-256 is `imageSha256`) as the station runs now.
    static ProductionJob fromStation(const QString& name, const QString& imagePath,
                                     const QString& imageSha256, const StationOptions& station);

    friend bool operator==(const ProductionJob&, const ProductionJob&) = default;
};
