#pragma once

// The smallest image the check accepts: one data byte, then the end-of-file record.
inline constexpr const char* smallestImage = ":0100000000FF\n:00000001FF\n";
