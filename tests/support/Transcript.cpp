/*
 * Masks console time stamps with one regular expression, compiled on the first call and kept for
 * later ones.
 */
#include "Transcript.h"

#include <QRegularExpression>

QString maskTimestamps(const QString& transcript)
{
    // Matches "[15:07:42] " as well as "[3:07:42 p.m.] ", with a plain, no-break or narrow
    // no-break space, or none, before the AM/PM part.
    static const QRegularExpression timestamp(
        QStringLiteral(R"(\[\d{1,2}:\d{2}:\d{2}(?:[\x{0020}\x{00A0}\x{202F}]?[AaPp]\.?[Mm]\.?)?\] )"));
    QString masked = transcript;
    masked.replace(timestamp, QStringLiteral("[T] "));
    return masked;
}
