#include "station/AlertPolicy.h"

#include "boards/UploadCommand.h"
#include "boards/UploadFailureReason.h"

#include <QCoreApplication>

namespace AlertPolicy {

namespace {

QString tr(const char* text, int n = -1)
{
    // An n of -1 means the text has no count; from 0 up, it replaces %n and picks the plural form.
    return QCoreApplication::translate("AlertPolicy", text, nullptr, n);
}

// An error of a few lines is its own reason; a longer one (avrdude's banner and every attempt) is told
// by its classified reason, the tool's whole output being in the console.
QString failedUploadMessage(const QString& error)
{
    constexpr qsizetype fewLines = 3;
    constexpr qsizetype fewCharacters = 300;
    const QString advice = UploadFailureReason::whatToCheck(error);
    const bool isShort = error.trimmed().count(u'\n') < fewLines && error.trimmed().size() <= fewCharacters;
    if (isShort)
        return tr("Upload failed: ") +
               (advice.isEmpty() ? error : error.trimmed() + QStringLiteral("\n\n") + advice);
    QString message =
        tr("Upload failed: ") + UploadFailureReason::wholeReason(error) + QStringLiteral("\n\n");
    if (!advice.isEmpty())
        message += advice + QStringLiteral("\n\n");
    return message + tr("The tool's whole output is in the console.");
}

// A failed boot check is no tool's failure: its reason is whole already, and what to look at is the
// image and the board, not the cable.
QString failedBootCheckMessage(const QString& error)
{
    return tr("Upload failed: ") + error + QStringLiteral("\n\n") +
           tr("The image was written and verified, but the board did not show that it runs. Check that it is "
              "the right image for this board, that the boot check's pattern and baud rate match what the "
              "image prints, and then the board itself (its crystal, its solder joints). The board's lines "
              "are in the console.");
}

} // namespace

QString boardDidNotAnswer()
{
    return tr(
        "The board did not answer, so the upload was stopped.\n\n"
        "Check that the chosen port is the board's, that the USB cable is plugged in firmly and carries "
        "data, and that the board is an Arduino Mega 2560. Then press the board's reset button and "
        "upload again.");
}

Alerts alertsFor(Round round, const QList<Ended>& ended, bool coreAlertOrInstallation)
{
    Alerts alerts;
    QStringList failures;
    bool timedOut = false;
    for (const Ended& upload : ended) {
        if (!upload.result.failed())
            continue;
        if (upload.result.outcome == UploadOutcome::Failed) {
            const UploadCommand::Failure failure = UploadCommand::classify(upload.result.error);
            if (failure == UploadCommand::Failure::CoreMissing) {
                alerts.coreMissing = true;
                continue;
            }
            if (failure == UploadCommand::Failure::ArchitectureMismatch) {
                alerts.architectureMismatch = true;
                continue;
            }
        }
        if (!upload.startedByOperator)
            continue;
        timedOut = timedOut || upload.result.outcome == UploadOutcome::TimedOut;
        failures.append(upload.port + QStringLiteral(": ") + upload.resultText);
    }
    // One core alert at a time: the one shown, or the installation it started, answers for this round too.
    if (coreAlertOrInstallation) {
        alerts.coreMissing = false;
        alerts.architectureMismatch = false;
    }
    // The core alert says all the single upload needs; its error alert comes only without one.
    if (round == Round::Single && !failures.isEmpty() && ended.size() == 1) {
        const UploadResult& result = ended.first().result;
        if (result.outcome == UploadOutcome::TimedOut)
            alerts.error = boardDidNotAnswer();
        else if (result.bootCheckPassed == false)
            alerts.error = failedBootCheckMessage(result.error);
        else
            alerts.error = failedUploadMessage(result.error);
        return alerts;
    }
    if (failures.isEmpty())
        return alerts;
    QString message = tr("The upload failed on %n board(s):", int(failures.size())) + QStringLiteral("\n\n") +
                      failures.join(u'\n') + QStringLiteral("\n\n");
    if (timedOut)
        message += boardDidNotAnswer() + QStringLiteral("\n\n");
    alerts.error = message + tr("Select a board's row to read its transcript.");
    return alerts;
}

} // namespace AlertPolicy
