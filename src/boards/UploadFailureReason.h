#pragma once

#include <QString>

namespace UploadFailureReason {

// The line saying why an upload failed: the line of the tool's error output that tells the most
// (avrdude's own complaint rather than the tool's closing summary), without avrdude's prefix, whole.
QString wholeReason(const QString& error);

// What the operator may check for a failure with that error, in a sentence or two; empty when nothing
// is known to help (the reason says it all, or the core alert answers it).
QString whatToCheck(const QString& error);

// The same for a row among others, cut to `maxLength` characters; the whole one is kept for where
// there is room (a tooltip, an alert, the console).
QString shortReason(const QString& error, qsizetype maxLength = 90);

} // namespace UploadFailureReason
