/*
 * Turns an upload's phase, percent and state into three readings: a label for its current bar, one
 * figure for the whole upload, and a closing phrase that joins the outcome to the last phase
 * reached. Each reading switches on the phase and changes nothing, so they can be called in any
 * order.
 */
#include "core/UploadProgress.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

// The context must equal the one in the QT_TRANSLATE_NOOP marks below: those only register a
// literal for extraction, and the lookup happens here at run time.
QString tr(const char* text)
{
    return QCoreApplication::translate("UploadProgress", text);
}

} // namespace

QString UploadProgress::text() const
{
    const bool failed = state == State::Failed;
    const char* pattern = nullptr;
    switch (phase) {
    case Phase::NotStarted:
        return tr("Waiting for the board");
    case Phase::Done:
        return tr("Done");
    case Phase::Checking:
        return tr("Checking");
    case Phase::ReadingSignature:
        pattern = failed ? QT_TRANSLATE_NOOP("UploadProgress", "Reading failed at %1 %")
                         : QT_TRANSLATE_NOOP("UploadProgress", "Reading %1 %");
        break;
    case Phase::Erasing:
        pattern = failed ? QT_TRANSLATE_NOOP("UploadProgress", "Erasing failed at %1 %")
                         : QT_TRANSLATE_NOOP("UploadProgress", "Erasing %1 %");
        break;
    case Phase::Writing:
        pattern = failed ? QT_TRANSLATE_NOOP("UploadProgress", "Writing failed at %1 %")
                         : QT_TRANSLATE_NOOP("UploadProgress", "Writing %1 %");
        break;
    case Phase::Verifying:
        pattern = failed ? QT_TRANSLATE_NOOP("UploadProgress", "Verifying failed at %1 %")
                         : QT_TRANSLATE_NOOP("UploadProgress", "Verifying %1 %");
        break;
    }
    // Each listed phase has returned or set the pattern by now; one added without a case would
    // leave it null. Only %1 is replaced, so 46 while writing gives "Writing 46 %".
    return tr(pattern).arg(percent);
}

int UploadProgress::overallPercent() const
{
    // Keeps an out-of-range percent from pushing the bar outside the half that belongs to its
    // phase.
    const int within = std::clamp(percent, 0, 100);
    switch (phase) {
    case Phase::NotStarted:
    case Phase::ReadingSignature:
    case Phase::Erasing:
        return 0;
    case Phase::Writing:
        return within / 2;
    case Phase::Verifying:
        // Integer halves: writing at 63 gives 31, verifying at 40 gives 70. Writing ends and
        // verifying starts at 50, so the bar does not jump between them.
        return 50 + within / 2;
    case Phase::Done:
    case Phase::Checking:
        return 100;
    }
    return 0;
}

QString UploadProgress::endedText(UploadOutcome outcome) const
{
    if (outcome == UploadOutcome::Done)
        return tr("Done");
    const char* pattern = nullptr;
    switch (outcome) {
    // Done has already returned; its label only keeps the switch complete.
    case UploadOutcome::Done:
    case UploadOutcome::Failed:
        pattern = QT_TRANSLATE_NOOP("UploadProgress", "Failed %1");
        break;
    case UploadOutcome::Cancelled:
        pattern = QT_TRANSLATE_NOOP("UploadProgress", "Cancelled %1");
        break;
    case UploadOutcome::TimedOut:
        pattern = QT_TRANSLATE_NOOP("UploadProgress", "Timed out %1");
        break;
    }
    QString where;
    switch (phase) {
    case Phase::NotStarted:
        where = tr("while waiting for the board");
        break;
    case Phase::ReadingSignature:
        where = tr("while reading, %1 %").arg(percent);
        break;
    case Phase::Erasing:
        where = tr("while erasing, %1 %").arg(percent);
        break;
    case Phase::Writing:
        where = tr("while writing, %1 %").arg(percent);
        break;
    case Phase::Verifying:
        where = tr("while verifying, %1 %").arg(percent);
        break;
    case Phase::Done:
        where = tr("after verifying");
        break;
    case Phase::Checking:
        where = tr("while checking the board");
        break;
    }
    // The place already carries its percent, so "Failed %1" becomes "Failed while writing, 63 %".
    return tr(pattern).arg(where);
}
