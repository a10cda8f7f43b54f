/*
 * Turns the ending of a boot check into the sentence the operator reads, using the fields that
 * belong to that ending.
 */
#include "bootcheck/BootCheckResult.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("BootCheckResult", text);
}

} // namespace

QString BootCheckResult::failureReason() const
{
    switch (outcome) {
    case Outcome::Passed:
    case Outcome::Cancelled:
        return QString();
    case Outcome::Unplugged:
        return tr("flashed, but the board was unplugged during the boot check");
    case Outcome::PortFailed:
        return tr("flashed, but the boot check could not read %1: %2").arg(port, portError);
    case Outcome::NoMatch:
        break;
    }
    const QString missed =
        tr("flashed, but the board did not print a line matching %1 within %2 s").arg(pattern).arg(seconds);
    if (lastLines.isEmpty())
        return tr("%1; it printed nothing").arg(missed);
    QStringList quoted;
    for (const QString& line : lastLines) {
        // One character is given up for the ellipsis, so a cut line is 160 long: of 200 characters
        // the first 159 are shown.
        const QString shown =
            line.size() > quotedLineLength ? line.first(quotedLineLength - 1) + u'…' : line;
        quoted.append(u'"' + shown + u'"');
    }
    // Both texts go in with one arg() call, so a "%2" inside the first is not taken for the
    // second's place.
    return tr("%1; its last lines: %2").arg(missed, quoted.join(u", "));
}

QString BootCheckResult::passedText() const
{
    return tr("Boot check passed: the board printed \"%1\"").arg(matchedLine);
}
