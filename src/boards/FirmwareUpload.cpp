/*
 * Takes one upload from request to result, with only the preparation done in the background. start
 * resets the state and hands prepare its own copy of the request; startTool then either ends the
 * upload or launches the tool, and handleOutcome passes the tool's ending to end, directly or
 * after a wait in awaitPortGone. An upload that began ends through end, which settles the port
 * lock and completes the result. cancel and endBecauseUnplugged mostly leave a flag or stop the
 * run, and the step that comes next reads what happened.
 */
#include "boards/FirmwareUpload.h"

#include "boards/LoggedToolRun.h"
#include "boards/PortCheck.h"
#include "boards/UploadCommand.h"
#include "core/ConsoleLog.h"
#include "core/InBackground.h"
#include "exec/TimeLimitText.h"
#include "exec/ToolResult.h"
#include "firmware/ImageInspection.h"

#include <QFileInfo>

FirmwareUpload::FirmwareUpload(ConsoleLog& console, RunLimits limits, std::shared_ptr<const PortSystem> ports,
                               QObject* parent)
    : QObject(parent)
    , m_console(console)
    , m_limits(limits)
    , m_ports(std::move(ports))
{
    // With portGoneWaitMs at 1500, a held ending gets about fifteen looks at the port before the
    // tool's own error is accepted.
    m_portGoneCheck.setInterval(100);
    connect(&m_portGoneCheck, &QTimer::timeout, this, &FirmwareUpload::checkPortGone);
}

namespace {

// avrdude's words when the port it talks to fails under it, as it does when the board's cable is pulled.
bool saysPortFailed(const QString& error)
{
    // A match is only a hint: it makes handleOutcome hold the ending, and checkPortGone decides
    // whether the port really went.
    for (const QStringView words : {u"ser_recv", u"ser_send", u"ser_close", u"ser_drain", u"ser_open",
                                    u"Input/output error", u"No such device"}) {
        if (error.contains(words, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QString FirmwareUpload::unpluggedReason()
{
    return tr("the board was unplugged during the upload");
}

QString FirmwareUpload::portBusyReason(const QString& port)
{
    return tr("The board at %1 is already being flashed by another station.").arg(port);
}

void FirmwareUpload::start(const UploadRequest& request)
{
    // Still true while a finisher holds the ending back, so a new upload cannot overwrite m_result
    // before it is reported.
    if (m_running)
        return;
    m_running = true;
    m_request = request;
    const QString fileName = QFileInfo(request.imagePath).fileName();
    m_result = {};
    m_result.imageFileName = fileName;
    m_result.port = request.port;
    m_result.startedAt = QDateTime::currentDateTime();
    m_clock.start();
    m_progress = {};
    // Until startTool clears this there is no run to stop, so cancel can only leave
    // m_cancelRequested behind for startTool to read.
    m_staging = true;
    m_cancelRequested = false;
    m_unplugged = false;
    m_readImage.reset();
    Q_EMIT progressChanged();
    m_console.appendToConsole(tr("\n=== Starting Upload ==="));
    m_console.appendToConsole(tr("Port: ") + request.port);
    m_console.appendToConsole(tr("Firmware: ") + fileName);
    m_console.appendToConsole(tr("Board: ") + UploadCommand::boardIdentifier.toString());
    // The worker calls a static method on copies of the request and of the shared pointer, so it
    // touches no member while the GUI thread goes on using them.
    inBackground(
        &m_context, [request, ports = m_ports] { return prepare(request, *ports); },
        [this](const Prepared& prepared) { startTool(prepared); });
}

FirmwareUpload::Prepared FirmwareUpload::prepare(const UploadRequest& request, const PortSystem& ports)
{
    Prepared prepared;
    prepared.image =
        request.readImage
            ? request.readImage
            : std::make_shared<const InspectedImage>(ImageInspection::readAndCheck(request.imagePath));
    const InspectedImage& image = *prepared.image;
    prepared.report = image.report;
    if (!image.report.isAccepted()) {
        prepared.failure = tr("The image cannot be uploaded: %1").arg(image.report.refusal);
        return prepared;
    }
    // The digests are compared as text, letter case included, so the required one must be written
    // the way the report writes it.
    if (!request.requiredSha256.isEmpty() && image.report.sha256 != request.requiredSha256) {
        prepared.wrongImage = true;
        prepared.failure = tr("The image cannot be uploaded: its SHA-256 is %1, but the job expects %2")
                               .arg(image.report.sha256, request.requiredSha256);
        return prepared;
    }
    if (const PortCheck::Result portCheck = PortCheck::check(request.port, ports); !portCheck.isUsable()) {
        prepared.failure = portCheck.message;
        return prepared;
    }
    // Taken before request.patch is called, so a port that another station holds ends the upload
    // without a patch being made. Only Busy stops here; a lock that is Unavailable lets the upload
    // go on, and startTool warns of it.
    prepared.lock = PortLock::take(request.port, ports.lockFolder());
    if (prepared.lock.state() == FileLock::State::Busy) {
        prepared.failure = portBusyReason(request.port);
        return prepared;
    }
    if (request.patch) {
        prepared.patch = request.patch(image.bytes);
        // The patch stays set along with its refusal, which is how startTool tells this failure
        // from one of the port.
        if (!prepared.patch->refusal.isEmpty()) {
            prepared.failure = prepared.patch->refusal;
            return prepared;
        }
    }
    // The staged copy carries the original file's name even when its bytes are the patched ones.
    // An empty error leaves failure empty, which startTool takes as leave to run the tool.
    prepared.staged = StagedImage::of(prepared.patch ? prepared.patch->bytes : image.bytes,
                                      QFileInfo(request.imagePath).fileName());
    prepared.failure = prepared.staged.error;
    return prepared;
}

void FirmwareUpload::startTool(const Prepared& prepared)
{
    m_staging = false;
    m_portLock = prepared.lock;
    m_result.sizeBytes = prepared.report.sizeBytes;
    m_result.sha256 = prepared.report.sha256;
    // An image that passed its checks is kept even if the port was then unusable or the upload was
    // cancelled; a refused or wrong one is not.
    if (prepared.report.isAccepted() && !prepared.wrongImage)
        m_readImage = prepared.image;
    if (prepared.patch && prepared.patch->refusal.isEmpty()) {
        m_result.flashedSerial = prepared.patch->serialText;
        m_result.patchedSha256 = prepared.patch->sha256;
        Q_EMIT imagePatched();
    }
    // The order ranks the reasons: unplugged, then cancelled, then what prepare found. A board
    // pulled out during the preparation may also fail the port check, and is still reported as
    // unplugged.
    if (m_unplugged) {
        end(UploadOutcome::Failed, unpluggedReason(), std::nullopt);
        return;
    }
    if (m_cancelRequested) {
        end(UploadOutcome::Cancelled, QString(), std::nullopt);
        return;
    }
    if (!prepared.failure.isEmpty()) {
        // A copy that cannot be made for this board is the image's (or its numbers') fault, not the board's;
        // so are bytes other than the job's.
        m_result.imageRefused = !prepared.report.isAccepted() || prepared.wrongImage ||
                                (prepared.patch && !prepared.patch->refusal.isEmpty());
        end(UploadOutcome::Failed, prepared.failure, std::nullopt);
        return;
    }
    if (!prepared.report.warning.isEmpty())
        m_console.appendToConsole(tr("Warning: ") + prepared.report.warning);
    if (prepared.lock.state() == FileLock::State::Unavailable)
        m_console.appendToConsole(tr("Warning: ") +
                                  tr("%1 could not be locked (%2), so another station could "
                                     "flash this board at the same time.")
                                      .arg(m_request.port, prepared.lock.problem()));
    if (prepared.patch && !prepared.patch->announcement.isEmpty())
        m_console.appendToConsole(prepared.patch->announcement);
    // Kept in a member because the tool reads the file long after this method has returned;
    // handleOutcome drops it.
    m_staged = prepared.staged;
    // The run is already started when it comes back, so both connections below are made before
    // control returns to the event loop.
    m_run = startLoggedToolRun(UploadCommand::arguments(m_request.port, m_staged.path), m_limits, m_console);
    // avrdude's progress bars come on standard error, a few marks at a time.
    connect(m_run.get(), &ProcessRun::outputReceived, this,
            [this](ProcessRun::Channel channel, const QString& text) {
                if (channel == ProcessRun::Channel::StandardError && m_progress.feed(text))
                    Q_EMIT progressChanged();
            });
    connect(m_run.get(), &ProcessRun::finished, this, &FirmwareUpload::handleOutcome);
}

void FirmwareUpload::cancel()
{
    // Once the tool has ended and its ending is held or with the finisher, neither branch applies
    // and the call changes nothing.
    if (m_run)
        m_run->cancel();
    else if (m_staging)
        m_cancelRequested = true;
}

void FirmwareUpload::endBecauseUnplugged()
{
    if (!m_running)
        return;
    // Set before the run is cancelled, because handleOutcome looks at it ahead of the outcome's
    // kind; otherwise the ending would read as Cancelled. During the preparation the flag alone is
    // enough, as startTool reads it.
    m_unplugged = true;
    if (m_run)
        m_run->cancel();
    else if (m_held)
        checkPortGone();
}

void FirmwareUpload::awaitPortGone(const QString& error, std::optional<QString> output)
{
    // Filled before the first check, which returns at once when nothing is held. That check is
    // made directly, since the port may already be gone.
    m_held = HeldEnding{error, std::move(output)};
    m_portGoneClock.start();
    m_portGoneCheck.start();
    checkPortGone();
}

void FirmwareUpload::checkPortGone()
{
    if (!m_held)
        return;
    const bool gone = m_unplugged || !m_ports->exists(m_request.port);
    // A port still there after 1400 ms is looked at again; at 1500 ms or later the tool's own
    // error becomes the reason.
    if (!gone && m_portGoneClock.elapsed() < portGoneWaitMs)
        return;
    m_portGoneCheck.stop();
    // Emptied before end runs, so a later tick or unplug report finds nothing held and cannot end
    // the upload twice.
    HeldEnding held = *std::exchange(m_held, std::nullopt);
    end(UploadOutcome::Failed, gone ? unpluggedReason() : held.error, std::move(held.output));
}

void FirmwareUpload::handleOutcome(const RunOutcome& outcome)
{
    // Moving the run out makes m_run null, so cancel no longer reaches a finished run, while the
    // object lives on here for ToolResult to read.
    const std::unique_ptr<ProcessRun> run = std::move(m_run);
    m_staged = {};
    // Released now rather than in end, which may come only after the wait for the port. A
    // successful run keeps it if it may be passed on.
    if (!m_keepsPortLock || outcome.kind != RunOutcome::Kind::Succeeded)
        m_portLock.release();
    if (m_unplugged) {
        end(UploadOutcome::Failed, unpluggedReason(), std::nullopt);
        return;
    }
    switch (outcome.kind) {
    case RunOutcome::Kind::Cancelled:
        end(UploadOutcome::Cancelled, QString(), std::nullopt);
        return;
    case RunOutcome::Kind::TimedOut:
        end(UploadOutcome::TimedOut, tr("arduino-cli %1").arg(timeLimitText(outcome, m_limits)),
            std::nullopt);
        return;
    default:
        // The result's error decides, not the exit code: a run that succeeded but whose result
        // carries an error ends as Failed.
        const ToolResult result = ToolResult::of(*run, outcome);
        // A tool ended by a signal has no exit code of its own.
        if (outcome.kind == RunOutcome::Kind::Succeeded || outcome.kind == RunOutcome::Kind::Failed)
            m_result.exitCode = outcome.code;
        if (result.error && saysPortFailed(*result.error)) {
            awaitPortGone(*result.error, result.output);
            return;
        }
        end(result.error ? UploadOutcome::Failed : UploadOutcome::Done, result.error.value_or(QString()),
            result.output);
    }
}

void FirmwareUpload::end(UploadOutcome outcome, const QString& error, std::optional<QString> output)
{
    // A lock kept by an earlier upload and not taken since is let go first, so at most one is
    // kept.
    m_keptPortLock.release();
    if (m_keepsPortLock && outcome == UploadOutcome::Done)
        m_keptPortLock = m_portLock;
    else
        m_portLock.release();
    m_portLock = {};
    m_result.outcome = outcome;
    m_result.error = error;
    m_result.durationMs = m_clock.elapsed();
    m_result.progress = m_progress.progress();
    // m_running falls before finished is emitted, so a slot connected to it can start the next
    // upload at once.
    auto reportIt = [this, output = std::move(output)] {
        report(output);
        m_running = false;
        Q_EMIT finished(m_result);
    };
    if (m_finisher)
        m_finisher(m_result, std::move(reportIt));
    else
        reportIt();
}

void FirmwareUpload::report(const std::optional<QString>& output)
{
    switch (m_result.outcome) {
    case UploadOutcome::Cancelled:
        m_console.appendToConsole(tr("\n=== Upload Cancelled ==="));
        return;
    case UploadOutcome::TimedOut:
        m_console.appendToConsole(tr("\n=== Upload Timed Out ==="));
        // For a timeout the error is the opening clause of this sentence, as handleOutcome built
        // it, not a full message.
        m_console.appendToConsole(tr("%1, so the upload was stopped.").arg(m_result.error));
        return;
    case UploadOutcome::Done:
    case UploadOutcome::Failed:
        break;
    }
    // Set only when the tool ended by itself; an upload that failed before the tool ran has no
    // output to show.
    if (output)
        m_console.appendToConsole(*output);
    if (m_result.outcome == UploadOutcome::Done) {
        m_console.appendToConsole(tr("\n=== Upload Complete ==="));
        return;
    }
    m_console.appendToConsole(tr("\n=== Upload Failed ==="));
    m_console.appendToConsole(tr("Error: ") + m_result.error);
}
