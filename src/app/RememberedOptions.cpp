/*
 * Copies the operator's choices between the stored settings and the station's options. read()
 * fills an options value from the settings, and keep() connects the station's signals so that
 * later changes are stored, the options through write() and the ticked boards and tally directly.
 */
#include "app/RememberedOptions.h"

#include "station/Station.h"
#include "station/StationSettings.h"

namespace RememberedOptions {

StationOptions read(const StationSettings& settings, StationOptions options)
{
    options.retries = settings.uploadRetries();
    options.slotNames = SlotNames(settings.slotNames());
    options.stationMode = settings.stationMode();
    options.stationName = settings.stationName();
    options.serialNumbers = settings.serialNumbers();
    options.bootCheck = settings.bootCheck();
    options.fleetStore = settings.fleetStore();
    return options;
}

void write(StationSettings& settings, const StationOptions& options)
{
    // A job's retries and slot names are the job's, not what the operator set: they are not kept.
    if (options.job) {
        // While a job is set, station mode is the one option stored; the boot check, serial
        // numbers and fleet store keep their earlier settings too.
        settings.setStationMode(options.stationMode);
        return;
    }
    settings.setUploadRetries(options.retries);
    settings.setSlotNames(options.slotNames.names());
    settings.setStationMode(options.stationMode);
    settings.setBootCheck(options.bootCheck);
    // This and the fleet store are set only when they differ from the settings, so a change to
    // another option does not set them again.
    if (options.serialNumbers != settings.serialNumbers())
        settings.setSerialNumbers(options.serialNumbers);
    if (options.fleetStore != settings.fleetStore())
        settings.setFleetStore(options.fleetStore);
}

void keep(Station& station, StationSettings& settings)
{
    // The lambdas hold the settings by reference, so the settings must outlive the station, whose
    // end drops the connections.
    QObject::connect(&station, &Station::optionsChanged, &station,
                     [&settings](const StationOptions& options) { write(settings, options); });
    QObject::connect(&station, &Station::tickedBoardsToRemember, &station,
                     [&settings](const QList<BoardIdentity>& boards) { settings.setTickedBoards(boards); });
    // The shift's tally outlives the window: the next launch goes on counting from it.
    QObject::connect(&station, &Station::stationCountsChanged, &station,
                     [&station, &settings] { settings.setStationTally(station.stationModeState().tally()); });
}

} // namespace RememberedOptions
