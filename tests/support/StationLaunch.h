#pragma once

#include "StandInDesk.h"
#include "StationFixture.h"

#include <QSignalSpy>
#include <QTest>

// Starts the station's watch with stand-in Mega 2560 boards already plugged in on `ports` (serial number
// "SN" and the port's last character), and waits until that first listing has settled.
inline void launchStationWith(StationFixture& fixture, const StandInDesk& desk, const QStringList& ports,
                              int timeoutMs = 20000)
{
    for (const QString& port : ports)
        desk.send(StandInDesk::megaAdded(port, "SN" + port.right(1)));
    QSignalSpy settled(&fixture.station.tracker(), &BoardTracker::firstListingSettled);
    fixture.station.startWatching();
    QTRY_COMPARE_WITH_TIMEOUT(settled.count(), 1, timeoutMs);
}
