#pragma once

#include <QString>

namespace UploadFailureReason {

// One short line saying why an upload failed, for a row among others: the line of the tool's error
// output that tells the most (avrdude's own complaint rather than the tool's closing summary), without
// avrdude's prefix, cut to `maxLength` characters.
QString shortReason(const QString& error, qsizetype maxLength = 90);

} // namespace UploadFailureReason
