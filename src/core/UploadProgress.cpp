#include "core/UploadProgress.h"

#include <QCoreApplication>

namespace {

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
    return tr(pattern).arg(percent);
}
