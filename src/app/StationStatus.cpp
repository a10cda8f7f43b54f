/*
 * Keeps the window's state in step with the station through signal connections. Station signals
 * copy detection, upload, count, image and alert information into WindowState, while pending core
 * work and the chosen image go the other way. A chosen image makes a round trip, from
 * selectedHexFileChanged to setImage() and back through imageRead. attach() only connects and
 * copies nothing itself, so the state is filled as signals arrive.
 */
#include "app/StationStatus.h"

#include "station/Station.h"
#include "ui/WindowState.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("StationStatus", text);
}

void showStation(const Station& station, WindowState& state)
{
    state.setIsDetecting(station.isDetecting());
    state.setNoBoardFound(station.saysNoBoardFound());
    state.setRunningUploadCount(station.jobs().runningCount());
    state.setIsUploading(station.isUploading());
    state.setStationMode(station.stationMode());
    state.setStationCounts(station.stationDone(), station.stationFailed(),
                           station.stationModeState().imageCountsText(),
                           station.stationModeState().tally().since);
    state.setSerialNumbersLeft(station.serialNumbersLeftText());
}

void showSingleUpload(const Station& station, WindowState& state)
{
    // Null when there is no single upload; default values then clear the progress and outcome of
    // an earlier one.
    const UploadJob* single = station.singleUpload();
    state.setUploadProgress(single ? single->progress() : UploadProgress{});
    state.setUploadStatus(
        single ? WindowState::UploadStatus{!single->hasEnded(), single->outcome(), single->flashedSerial()}
               : WindowState::UploadStatus{});
}

// The image summary shows the file as it is now, and since when.
void showImageChange(const Station& station, WindowState& state)
{
    const std::optional<ImageGuard::Fingerprint>& change = station.imageGuard().change();
    if (!change)
        return;
    HexImageReport report = change->report;
    const QString note =
        tr("changed on disk at %1").arg(station.imageGuard().changedAt().toString(QStringLiteral("HH:mm")));
    // The note goes in front of a warning the report already has, as in "changed on disk at 14:05;
    // " followed by that warning. The report is a copy, so the guard's own stays unchanged.
    report.warning = report.warning.isEmpty() ? note : note + QStringLiteral("; ") + report.warning;
    state.setSelectedImageReport(report);
}

} // namespace

void StationStatus::attach(Station& station, WindowState& state, QObject& receiver,
                           std::function<void(const QString& message)> raiseError)
{
    // One list can hold these signals because they share a signature. Each of them refreshes the
    // whole set of values, so no signal has to match the one value it changed.
    for (const auto signal :
         {&Station::boardsChanged, &Station::detectingChanged, &Station::uploadingChanged,
          &Station::stationModeChanged, &Station::stationCountsChanged, &Station::serialNumbersLeftChanged})
        QObject::connect(&station, signal, &receiver, [&station, &state] { showStation(station, state); });
    QObject::connect(&station, &Station::singleUploadChanged, &receiver,
                     [&station, &state] { showSingleUpload(station, state); });
    QObject::connect(&station, &Station::alertsRaised, &receiver,
                     [&state, raiseError](const AlertPolicy::Alerts& alerts) {
                         // The three alerts are independent, so one signal can raise several of
                         // them.
                         if (alerts.coreMissing)
                             state.setShowCoreInstallAlert(true);
                         if (alerts.architectureMismatch)
                             state.setShowArchitectureError(true);
                         if (alerts.error)
                             raiseError(*alerts.error);
                     });
    QObject::connect(&station, &Station::errorRaised, &receiver, raiseError);
    QObject::connect(&station, &Station::imageChangedOnDisk, &receiver,
                     [&station, &state] { showImageChange(station, state); });
    // A file that is gone leaves the picker, and nothing is chosen in its place.
    QObject::connect(&station, &Station::imageVanished, &receiver, [&state] {
        const std::optional<QString> gone = state.selectedHexFile();
        if (!gone)
            return;
        QStringList files = state.hexFiles();
        files.removeAll(*gone);
        // The vanished image is noted before the selection is cleared. Clearing it runs the
        // selection handler below, which resets the note only when a new image is chosen, so the
        // note survives.
        state.setVanishedImage(gone);
        state.setHexFiles(files);
        state.setSelectedHexFile(std::nullopt);
    });

    // No upload starts by itself while a core alert is up or the core is being installed.
    for (const auto signal :
         {&WindowState::showCoreInstallAlertChanged, &WindowState::showArchitectureErrorChanged,
          &WindowState::isInstallingCoreChanged})
        QObject::connect(&state, signal, &receiver, [&station, &state] {
            // All three flags are combined on every change, so closing the alert while the core is
            // still installing keeps the work pending.
            station.setCoreWorkPending(state.showCoreInstallAlert() || state.showArchitectureError() ||
                                       state.isInstallingCore());
        });
    // The chosen image is read and checked as soon as it is chosen, so a bad one is refused before anyone
    // reaches for the upload button; the station's guard reads it once, and imageRead() brings its check.
    QObject::connect(&state, &WindowState::selectedHexFileChanged, &receiver, [&station, &state] {
        // The old report goes first, so the previous image's check is not shown beside the new
        // choice while that one is being read.
        state.setSelectedImageReport(std::nullopt);
        const std::optional<QString>& image = state.selectedHexFile();
        if (image)
            state.setVanishedImage(std::nullopt);
        // Set before the station gets the image, so that imageRead, however soon it comes, is what
        // ends the inspecting state. With no image chosen the state is simply off.
        state.setIsInspectingImage(image.has_value());
        station.setImage(image);
    });
    QObject::connect(&station, &Station::imageRead, &receiver, [&state](const HexImageReport& report) {
        state.setSelectedImageReport(report);
        state.setIsInspectingImage(false);
    });
}
