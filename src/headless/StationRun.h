#pragma once

#include "headless/StationCommandLine.h"

// Runs the station without a window in the QCoreApplication that exists, printing its events (lines for
// people on standard output, failures on standard error; or JSON lines on standard output) until it ends.
// SIGINT and SIGTERM end it as the station's interrupt; SIGUSR1 uses the changed image. Returns the exit
// code. `sysRoot`: where the slots of boards are read; empty: /sys.
int runStation(const HeadlessOptions& options, const QString& sysRoot = QString());
