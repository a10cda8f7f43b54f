#include "boards/UploadRetry.h"

#include "boards/FirmwareUpload.h"
#include "boards/UploadCommand.h"

namespace {

bool saysAny(const QString& text, std::initializer_list<QStringView> words)
{
    for (const QStringView word : words) {
        if (text.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool beforeAnyPageWritten(const UploadProgress& progress)
{
    return progress.phase == UploadProgress::Phase::NotStarted ||
           progress.phase == UploadProgress::Phase::ReadingSignature;
}

} // namespace

namespace UploadRetry {

Kind kindOf(const UploadResult& result)
{
    switch (result.outcome) {
    case UploadOutcome::Done:
    case UploadOutcome::Cancelled:
        return Kind::None;
    case UploadOutcome::TimedOut:
        // The tool went quiet while the board was being reset: the bootloader missed its window.
        return beforeAnyPageWritten(result.progress) ? Kind::Link : Kind::None;
    case UploadOutcome::Failed:
        break;
    }
    if (result.error == FirmwareUpload::unpluggedReason() ||
        UploadCommand::classify(result.error) != UploadCommand::Failure::Other)
        return Kind::None;
    // A port that went away reads like a link failure further down; its own words come first.
    if (saysAny(result.error, {u"can't open device", u"No such file or directory", u"cannot be uploaded"}))
        return Kind::None;
    if (saysAny(result.error, {u"verification error", u"verification mismatch", u"content mismatch"}))
        return Kind::Verification;
    if (saysAny(result.error, {u"not in sync", u"not responding", u"timeout"}))
        return Kind::Link;
    return Kind::None;
}

} // namespace UploadRetry
