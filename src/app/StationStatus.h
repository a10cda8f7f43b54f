#pragma once

#include <QString>
#include <functional>

class QObject;
class Station;
class WindowState;

// The window's side of the station: what it says (detecting, uploading, station mode and its counts, the
// single upload's progress, the chosen image's check and its change on disk, the alerts) goes into the
// window's state, and what the state says the station must know (the chosen image, a core alert or
// installation under way) goes to the station. Errors go to `raiseError`. The connections last as long
// as `receiver`.
namespace StationStatus {

void attach(Station& station, WindowState& state, QObject& receiver,
            std::function<void(const QString& message)> raiseError);

} // namespace StationStatus
