#include "headless/HeadlessStation.h"

#include "boards/UploadCommand.h"
#include "boards/UploadFailureReason.h"
#include "exec/ToolLocation.h"
#include "firmware/ImageInspection.h"
#include "serial/SerialPool.h"
#include "job/JobFile.h"
#include "station/UploadJob.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The command line's flags are all the station goes by: nothing of the window's is read or written.
StationOptions stationOptions(const HeadlessOptions& options,
                              const HeadlessStation::Dependencies& dependencies)
{
    StationOptions made;
    made.retries = options.retries;
    made.timeLimits = dependencies.timeLimits;
    made.recordFolder = options.recordFolder;
    made.stationName = options.stationName;
    made.bootCheck = options.bootCheck;
    made.fleetStore = options.fleetStore;
    if (made.recordFolder.isEmpty())
        made.recordFolder = dependencies.defaultRecordFolder;
    if (made.recordFolder.isEmpty())
        made.recordFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Boards there before the station started count as flashed already, as in the window.
    made.stationMode = !options.once;
    made.serialNumbers = options.serialNumbers;
    return made;
}

Station::Dependencies stationDependencies(const HeadlessStation::Dependencies& dependencies)
{
    Station::Dependencies made;
    made.portSystem = dependencies.portSystem;
    made.firstListingSettling = dependencies.firstListingSettling;
    made.retryDelay = dependencies.retryDelay;
    if (!dependencies.sysRoot.isEmpty())
        made.sysRoot = dependencies.sysRoot;
    return made;
}

// The phases worth a line; the bar's percentages are not.
QString phaseName(UploadProgress::Phase phase)
{
    switch (phase) {
    case UploadProgress::Phase::ReadingSignature:
        return HeadlessStation::tr("Reading");
    case UploadProgress::Phase::Erasing:
        return HeadlessStation::tr("Erasing");
    case UploadProgress::Phase::Writing:
        return HeadlessStation::tr("Writing");
    case UploadProgress::Phase::Verifying:
        return HeadlessStation::tr("Verifying");
    case UploadProgress::Phase::Checking:
        return HeadlessStation::tr("Checking");
    case UploadProgress::Phase::NotStarted:
    case UploadProgress::Phase::Done:
        break;
    }
    return QString();
}

} // namespace

HeadlessStation::HeadlessStation(HeadlessOptions options, Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_imageName(QFileInfo(m_options.imagePath).fileName())
    , m_station(m_transcript, m_console, stationOptions(m_options, dependencies),
                stationDependencies(dependencies))
{
    m_imageReturn.setSingleShot(true);
    m_imageReturn.setInterval(dependencies.imageReturnWait);
    connect(&m_imageReturn, &QTimer::timeout, this, &HeadlessStation::imageStayedAway);
}

HeadlessStation::~HeadlessStation() = default;

StationEvent HeadlessStation::event(StationEvent::Kind kind) const
{
    StationEvent made;
    made.kind = kind;
    made.time = QDateTime::currentDateTime();
    return made;
}

void HeadlessStation::tell(StationEvent event)
{
    Q_EMIT happened(event);
}

void HeadlessStation::problem(const QString& sentence)
{
    StationEvent told = event(StationEvent::Kind::Problem);
    told.reason = sentence;
    tell(told);
}

void HeadlessStation::start()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_options.jobPath.isEmpty() && !takeJob()) {
        finish(Refused);
        return;
    }
    // The command line's or the job's.
    if (const std::optional<FleetStoreSettings> fleetStore = m_station.options().fleetStore) {
        // Its lines and any an earlier run left, even when this run flashes nothing: the record is the
        // outbox.
        m_fleetStore = std::make_unique<FleetStore>(*fleetStore, m_station.recorder().filePath(),
                                                    m_station.recorder().stationName());
        connect(&m_station.recorder(), &UploadRecorder::linesWritten, m_fleetStore.get(), &FleetStore::wake);
        connect(m_fleetStore.get(), &FleetStore::alert, this, &HeadlessStation::problem);
    }
    // The same checks and words as the window's, before any board is touched.
    const InspectedImage image = ImageInspection::readAndCheck(m_options.imagePath);
    if (!image.report.isAccepted()) {
        problem(tr("The image cannot be uploaded: %1").arg(image.report.refusal));
        finish(Refused);
        return;
    }
    m_imageSha256 = image.report.sha256;
    // A pool with nothing left flashes no board: said now rather than when the first board comes. A few
    // hundred bytes read once, as the image was.
    if (const std::optional<SerialNumberScheme>& scheme = m_station.options().serialNumbers) {
        const SerialPool::Counts counts = SerialPool(*scheme, m_station.options().recordFolder).counts();
        if (!counts.error.isEmpty() || counts.left == 0) {
            problem(counts.error.isEmpty() ? scheme->emptyPoolSentence() : counts.error);
            finish(SomeFailed);
            return;
        }
    }
    if (!QFileInfo(ToolLocation::arduinoCliPath()).isExecutable()) {
        problem(tr("The arduino-cli tool is required but not found in ~/bin. Nothing was installed: the "
                   "window's \"Install Arduino CLI\" installs it."));
        finish(ToolMissing);
        return;
    }

    connect(&m_station, &Station::boardArrived, this, [this](const WatchedBoard& board) {
        StationEvent told = event(StationEvent::Kind::Plugged);
        told.port = board.board.port;
        told.serialNumber = board.identity.serialNumber;
        tell(told);
    });
    connect(&m_station, &Station::boardLeft, this, [this](const WatchedBoard& board) {
        StationEvent told = event(StationEvent::Kind::Unplugged);
        told.port = board.board.port;
        told.serialNumber = board.identity.serialNumber;
        tell(told);
    });
    connect(&m_station.tracker(), &BoardTracker::watchEnded, this, &HeadlessStation::watchEnded);
    connect(&m_station.tracker(), &BoardTracker::firstListingSettled, this,
            &HeadlessStation::firstListingSettled);
    connect(&m_station.jobs(), &UploadJobList::jobAdded, this, &HeadlessStation::jobAdded);
    connect(&m_station.jobs(), &UploadJobList::jobFinished, this, &HeadlessStation::jobFinished);
    connect(&m_station, &Station::uploadingChanged, this, &HeadlessStation::endWhenQuiet);
    connect(&m_station, &Station::errorRaised, this, &HeadlessStation::problem);
    connect(&m_station, &Station::imageChangedOnDisk, this, &HeadlessStation::imageChangedOnDisk);
    if (!m_options.once) {
        const ImageGuard& guard = m_station.imageGuard();
        connect(&guard, &ImageGuard::vanished, this, &HeadlessStation::imageVanished);
        connect(&guard, &ImageGuard::changed, this, &HeadlessStation::imageBack);
        connect(&guard, &ImageGuard::changeWithdrawn, this, &HeadlessStation::imageBack);
    }
    connect(&m_station, &Station::imageRead, this,
            [this](const HexImageReport& report) { m_imageSha256 = report.sha256; });
    // Told before the upload's own end, so the run's exit status knows of it when the summary is made.
    connect(&m_station.recorder(), &UploadRecorder::failed, this, [this] { m_recordFailed = true; });
    connect(&m_station.recorder(), &UploadRecorder::mended, this, &HeadlessStation::problem);

    m_station.setImage(m_options.imagePath);
    // Station mode comes on with the watch, unless --once.
    m_station.startWatching();
}

bool HeadlessStation::takeJob()
{
    const std::variant<ProductionJob, QString> read = JobFile::read(m_options.jobPath);
    if (const QString* refusal = std::get_if<QString>(&read)) {
        problem(*refusal);
        return false;
    }
    const ProductionJob& job = std::get<ProductionJob>(read);
    StationOptions options = job.stationOptions(m_station.options());
    // What is given beside the job is the operator's word for this run.
    if (m_options.retriesGiven)
        options.retries = m_options.retries;
    if (!m_options.recordFolder.isEmpty())
        options.recordFolder = m_options.recordFolder;
    // A section given beside the job stands for the job's as a whole: half of each would be neither's.
    if (m_options.serialNumbers)
        options.serialNumbers = m_options.serialNumbers;
    if (m_options.bootCheck)
        options.bootCheck = m_options.bootCheck;
    if (m_options.fleetStore)
        options.fleetStore = m_options.fleetStore;
    m_station.setOptions(options);
    m_job = options.job;
    m_options.imagePath = job.imagePath;
    m_imageName = QFileInfo(job.imagePath).fileName();
    // The run's first line: what it goes by, before anything is checked or touched.
    StationEvent taken = event(StationEvent::Kind::JobTaken);
    taken.jobName = job.name;
    taken.jobSha256 = job.fileSha256;
    taken.image = m_imageName;
    taken.sha256 = job.imageSha256;
    taken.retries = options.retries;
    taken.recordFolder = options.recordFolder;
    taken.givenBesideJob = m_options.givenBesideJob;
    tell(taken);
    return true;
}

void HeadlessStation::firstListingSettled()
{
    if (m_uploadsChosen || m_ending || m_ended)
        return;
    m_uploadsChosen = true;
    StationEvent ready = event(StationEvent::Kind::Ready);
    ready.image = m_imageName;
    ready.once = m_options.once;
    ready.sha256 = m_imageSha256;
    if (m_job) {
        ready.jobName = m_job->name;
        ready.jobSha256 = m_job->fileSha256;
        ready.givenBesideJob = m_options.givenBesideJob;
    }
    tell(ready);
    if (!m_options.once)
        return;

    QList<QUuid> chosen;
    QStringList absent = m_options.ports;
    for (const ArduinoBoard& board : m_station.boards()) {
        if (!m_options.ports.isEmpty() && !m_options.ports.contains(board.port))
            continue;
        chosen.append(board.id);
        absent.removeAll(board.port);
    }
    for (const QString& port : std::as_const(absent)) {
        problem(tr("No board is plugged in at %1").arg(port));
        ++m_failed;
    }
    if (chosen.isEmpty()) {
        if (m_options.ports.isEmpty())
            problem(tr("No USB serial board is plugged in"));
        finish(SomeFailed);
        return;
    }
    m_station.uploadToBoards(chosen);
    endWhenQuiet();
}

void HeadlessStation::imageChangedOnDisk()
{
    const std::optional<ImageGuard::Fingerprint>& change = m_station.imageGuard().change();
    if (!change)
        return;
    if (m_options.once) {
        problem(tr("%1 changed on disk; the uploads under way, retries included, flash the image as they "
                   "first read it.")
                    .arg(m_options.imagePath));
        return;
    }
    const QString howToUse =
        tr("send SIGUSR1 (kill -USR1 %1) to use it.").arg(QCoreApplication::applicationPid());
    if (change->report.isAccepted() && !m_station.changedImageRefusal().isEmpty()) {
        problem(
            tr("%1 changed on disk and is never used: %2. Boards plugged in from now on wait until the file "
               "is the job's image again.")
                .arg(m_options.imagePath, m_station.changedImageRefusal()));
        return;
    }
    if (!change->report.isAccepted()) {
        problem(tr("%1 changed on disk and cannot be uploaded as it is now: %2. Boards plugged in from now "
                   "on wait until it is rewritten and used: %3")
                    .arg(m_options.imagePath, change->report.refusal, howToUse));
        return;
    }
    problem(tr("%1 changed on disk; boards plugged in from now on wait until the changed image is used: %2")
                .arg(m_options.imagePath, howToUse));
}

// Station mode is switched off while the image is gone (the station says so); a build that removes the
// file and then writes the new one brings it back in a moment, and station mode with it.
void HeadlessStation::imageVanished()
{
    if (m_ending || m_ended)
        return;
    m_imageReturn.start();
}

void HeadlessStation::imageBack()
{
    if (!m_imageReturn.isActive() || m_ending || m_ended)
        return;
    m_imageReturn.stop();
    problem(tr("%1 is on disk again; station mode is back on.").arg(m_options.imagePath));
    m_station.setStationMode(true);
}

void HeadlessStation::imageStayedAway()
{
    // Back exactly as it was accepted, the guard has nothing to tell: the file itself says.
    if (QFileInfo(m_options.imagePath).isFile()) {
        imageBack();
        return;
    }
    cannotFlashAnyMore(
        tr("%1 has been gone for %2 s: station mode cannot flash any more, so the station "
           "ends once the uploads under way are over.")
            .arg(m_options.imagePath)
            .arg(std::chrono::duration_cast<std::chrono::seconds>(m_imageReturn.intervalAsDuration())
                     .count()));
}

// Ending lets whoever started the station (a service manager) start it again.
void HeadlessStation::cannotFlashAnyMore(const QString& sentence)
{
    if (m_ending || m_ended)
        return;
    problem(sentence);
    m_ending = SomeFailed;
    m_station.setStationMode(false);
    m_station.stopWatching();
    endWhenQuiet();
}

void HeadlessStation::watchEnded(const QString& reason)
{
    // --once has its boards; station mode without the watch would wait for boards it cannot see. Ending
    // lets whoever started it (a service manager) start it again.
    if (m_options.once || m_ending || m_ended)
        return;
    problem(tr("%1: the station cannot see boards plugged in any more, so it ends once the uploads under "
               "way are over.")
                .arg(reason));
    m_ending = SomeFailed;
    m_station.setStationMode(false);
    endWhenQuiet();
}

void HeadlessStation::useChangedImage()
{
    if (!m_started || m_ending || m_ended)
        return;
    const std::optional<ImageGuard::Fingerprint>& change = m_station.imageGuard().change();
    if (!change) {
        problem(tr("SIGUSR1: %1 has not changed since the station took it; there is no changed image to use.")
                    .arg(m_options.imagePath));
        return;
    }
    if (change->report.isAccepted() && !m_station.changedImageRefusal().isEmpty()) {
        // The job's image may still come back: the boards wait for it.
        problem(tr("SIGUSR1: the changed image is never used: %1").arg(m_station.changedImageRefusal()));
        return;
    }
    if (!change->report.isAccepted()) {
        // The change was asked for and cannot be had: station mode can flash nothing from now on.
        cannotFlashAnyMore(tr("SIGUSR1: the changed image cannot be uploaded: %1. Station mode cannot flash "
                              "any more, so the station ends once the uploads under way are over.")
                               .arg(change->report.refusal));
        return;
    }
    // Told before the boards held for it start, which the station does once this has returned.
    StationEvent told = event(StationEvent::Kind::ImageConfirmed);
    told.image = m_imageName;
    told.sizeBytes = change->report.sizeBytes;
    told.sha256 = change->report.sha256;
    m_imageSha256 = change->report.sha256;
    m_station.useChangedImage();
    tell(told);
}

void HeadlessStation::jobAdded(const UploadJob* job)
{
    // The job tries again by itself (--retries): each attempt is told as it starts, moves on and ends.
    connect(job, &UploadJob::attemptStarted, this, [this, job](int attempt) { tellStarted(*job, attempt); });
    connect(job, &UploadJob::phaseChanged, this,
            [this, job](UploadProgress::Phase phase) { tellPhase(*job, phase); });
    connect(job, &UploadJob::attemptEnded, this,
            [this, job](int attempt, const UploadResult& result, bool retrying) {
                tellEnded(*job, attempt, result, retrying);
            });
}

void HeadlessStation::tellStarted(const UploadJob& job, int attempt)
{
    StationEvent started = event(StationEvent::Kind::UploadStarted);
    started.port = job.board().board.port;
    started.serialNumber = job.board().identity.serialNumber;
    started.image = m_imageName;
    started.attempt = attempt;
    tell(started);
}

void HeadlessStation::tellPhase(const UploadJob& job, UploadProgress::Phase phase)
{
    const QString name = phaseName(phase);
    if (name.isEmpty())
        return;
    StationEvent shown = event(StationEvent::Kind::Phase);
    shown.port = job.board().board.port;
    shown.phase = name;
    tell(shown);
}

void HeadlessStation::tellEnded(const UploadJob& job, int attempt, const UploadResult& result, bool retrying)
{
    // The attempt's own result and duration, as its record line has them.
    StationEvent ended = event(StationEvent::Kind::UploadEnded);
    ended.port = job.board().board.port;
    ended.serialNumber = job.board().identity.serialNumber;
    ended.image = m_imageName;
    ended.attempt = attempt;
    ended.retrying = retrying;
    ended.outcome = result.outcome;
    ended.durationMs = result.durationMs;
    ended.flashedSerial = result.flashedSerial;
    if (result.failed())
        ended.reason = UploadFailureReason::wholeReason(result.error);
    tell(ended);
}

void HeadlessStation::jobFinished(const UploadJob* job)
{
    // One count per board: how its job ended, after however many attempts. A job stopped while it waited
    // to try again has told its last attempt already.
    const std::optional<UploadOutcome> outcome = job->outcome();
    if (outcome == UploadOutcome::Done)
        ++m_done;
    else if (outcome == UploadOutcome::Cancelled)
        ++m_cancelled;
    else
        ++m_failed;
    const UploadResult& uploaded = job->uploadResult();
    const bool coreMissing = outcome == UploadOutcome::Failed &&
                             UploadCommand::classify(uploaded.error) == UploadCommand::Failure::CoreMissing;
    if (coreMissing && !m_ending) {
        problem(tr("The Arduino AVR core is not installed. Nothing was installed: "
                   "~/bin/arduino-cli core install arduino:avr installs it, as does the window's "
                   "\"Install AVR Core\"."));
        m_ending = ToolMissing;
        m_station.setStationMode(false);
        m_station.stopWatching();
        m_station.cancelUploads();
    }
    // No board can be flashed any more: the station has said so (or the board's end did), and the run fails.
    if (job->serialPoolEmpty() && !m_ending) {
        m_ending = SomeFailed;
        m_station.setStationMode(false);
        m_station.stopWatching();
    }
    endWhenQuiet();
}

void HeadlessStation::endWhenQuiet()
{
    if (m_ended || !m_started || m_station.isUploading())
        return;
    if (m_ending) {
        finish(*m_ending);
        return;
    }
    // With --once the run is over when the boards' jobs are, retries included.
    if (!m_options.once || !m_uploadsChosen)
        return;
    // An upload the record lost is a failure too: the record is what a run leaves.
    finish(m_failed > 0 || m_done == 0 || m_recordFailed ? SomeFailed : AllDone);
}

// The first signal fixes the code: SIGINT, number 2, gives 130, and a second signal finds a value
// above ToolMissing and is ignored. A pending ToolMissing is replaced.
void HeadlessStation::interrupt(int signalNumber)
{
    if (m_ended || (m_ending && *m_ending > ToolMissing))
        return;
    m_ending = 128 + signalNumber;
    if (!m_started) {
        finish(*m_ending);
        return;
    }
    m_station.setStationMode(false);
    m_station.stopWatching();
    m_station.cancelUploads();
    endWhenQuiet();
}

void HeadlessStation::finish(int exitCode)
{
    if (m_ended)
        return;
    m_ended = true;
    m_station.stopWatching();
    const bool summarised = m_uploadsChosen || m_done + m_failed + m_cancelled > 0;
    // The summary is the run's last word: what the last upload's end still tells (that its record line
    // could not be written) comes before it.
    QMetaObject::invokeMethod(
        this, [this, exitCode, summarised] { sendRecordThenEnd(exitCode, summarised); }, Qt::QueuedConnection);
}

void HeadlessStation::sendRecordThenEnd(int exitCode, bool summarised)
{
    // Station mode sent as it went; an interrupted run is not held up.
    if (!m_fleetStore || !m_options.once) {
        end(exitCode, summarised);
        return;
    }
    // What the run wrote, and what earlier runs left, goes before the end; a store away does not hold the
    // run longer than the limit: the lines wait in the record for the next run.
    connect(m_fleetStore.get(), &FleetStore::drained, this, [this, exitCode, summarised](qint64 waiting) {
        StationEvent told = event(StationEvent::Kind::FleetStore);
        told.waiting = waiting;
        const FleetSendState& state = m_fleetStore->state();
        told.reason = waiting == 0 ? FleetStore::statusLine(state)
                                   : tr("%1; they stay in the record and go with the next run.")
                                         .arg(FleetStore::statusLine(state));
        tell(told);
        end(exitCode, summarised);
    });
    m_fleetStore->sendWaiting(fleetSendLimit);
}

void HeadlessStation::end(int exitCode, bool summarised)
{
    if (summarised) {
        StationEvent summary = event(StationEvent::Kind::Summary);
        summary.done = m_done;
        summary.failed = m_failed;
        summary.cancelled = m_cancelled;
        tell(summary);
    }
    Q_EMIT ended(exitCode);
}
