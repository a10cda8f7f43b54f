#pragma once

#include <QString>

// Replaces every console timestamp "[3:07:42 PM]" (any locale's h:mm:ss form) with "[T]", so a
// whole transcript can be compared with QCOMPARE and its diff read at a glance.
QString maskTimestamps(const QString& transcript);
