#include "station/Station.h"

#include "boards/PortOrder.h"
#include "boards/PortSystem.h"
#include "core/ConsoleLog.h"
#include "station/FinishedUpload.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

Station::Station(ConsoleTranscript& transcript, ConsoleLog& console, StationOptions options,
                 Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_transcript(transcript)
    , m_console(console)
    , m_options(std::move(options))
    , m_ports(dependencies.portSystem ? std::move(dependencies.portSystem) : PortSystem::sharedHost())
    , m_detection(console, m_options.timeLimits.detection)
    , m_tracker(console, dependencies.firstListingSettling)
    , m_choice(dependencies.tickedBoards)
    , m_ticksToRemember(std::move(dependencies.tickedBoards))
    , m_retryDelay(dependencies.retryDelay)
    , m_recorder(m_options.recordFolder)
{
    m_recorder.setStationName(m_options.stationName);
    connect(&m_serials, &SerialNumbers::leftChanged, this, &Station::serialNumbersLeftChanged);
    connect(&m_serials, &SerialNumbers::failed, this, [this](const QString& error) {
        m_console.appendToConsole(error);
        Q_EMIT errorRaised(error);
    });
    m_serials.setScheme(m_options.serialNumbers, m_options.recordFolder);
    m_options.retries = std::clamp(m_options.retries, 0, StationOptions::maxRetries);
    m_tracker.setUsbSlots(UsbSlots(dependencies.sysRoot));
    m_stationMode.setTally(std::move(dependencies.tally));
    connect(&m_guard, &ImageGuard::firstRead, this,
            [this](const ImageGuard::Fingerprint& found) { imageFirstRead(found); });
    connect(&m_guard, &ImageGuard::changed, this, &Station::imageFileChanged);
    connect(&m_guard, &ImageGuard::vanished, this, &Station::imageFileVanished);
    connect(&m_guard, &ImageGuard::changeWithdrawn, this, [this] {
        Q_EMIT imageChangeAccepted();
        releaseBoardsHeldForImage();
    });
    connect(&m_detection, &BoardDetection::detectingChanged, this, &Station::detectingChanged);
    connect(&m_detection, &BoardDetection::listed, this, &Station::listed);
    connect(&m_detection, &BoardDetection::failed, this, [this](const QString& message) {
        m_detectionEnded = true;
        Q_EMIT boardsChanged();
        Q_EMIT errorRaised(message);
    });

    connect(&m_tracker, &BoardTracker::boardsChanged, this, [this] {
        m_choice.boardsChanged(m_tracker.roster().watchedBoards());
        nameJobsBoards();
        choiceChanged();
    });
    connect(&m_tracker, &BoardTracker::firstListingSettled, this, [this] {
        m_choice.firstListingSettled(m_tracker.roster().watchedBoards());
        choiceChanged();
    });
    connect(&m_tracker, &BoardTracker::watchingChanged, this, &Station::boardsChanged);
    connect(&m_tracker, &BoardTracker::boardPlugged, this, &Station::boardPlugged);
    connect(&m_tracker, &BoardTracker::boardUnplugged, this, &Station::boardUnplugged);

    connect(&m_jobs, &UploadJobList::runningCountChanged, this, &Station::uploadingChanged);
    connect(&m_jobs, &UploadJobList::jobFinished, this, &Station::rowEnded);
    connect(&m_jobs, &UploadJobList::roundFinished, this, &Station::roundEnded);

    connect(&m_recorder, &UploadRecorder::keptLinesWritten, this, [this](int count) {
        m_console.appendToConsole(
            tr("The upload record can be written again; the lines kept meanwhile are in it now: %1")
                .arg(count));
    });
    connect(&m_versionReader, &ToolVersionReader::finished, this,
            [this](const std::optional<QString>& version) {
                m_recorder.setToolVersion(version);
                Q_EMIT toolVersionRead(version);
            });
}

Station::~Station() = default;

// -- Options

void Station::setOptions(StationOptions options)
{
    options.retries = std::clamp(options.retries, 0, StationOptions::maxRetries);
    const bool renamed = options.slotNames != m_options.slotNames;
    m_options = std::move(options);
    m_detection.setLimits(m_options.timeLimits.detection);
    m_recorder.setFolder(m_options.recordFolder);
    m_recorder.setStationName(m_options.stationName);
    m_serials.setScheme(m_options.serialNumbers, m_options.recordFolder);
    if (m_versionAsked)
        switchStationMode(m_options.stationMode);
    if (renamed) {
        Q_EMIT slotNamesChanged();
        Q_EMIT boardsChanged();
    }
}

void Station::setFleetStore(const std::optional<FleetStoreSettings>& settings)
{
    // A job's record goes where its engineer sends it: its lines carry the job's name.
    if (settings == m_options.fleetStore || m_options.job)
        return;
    m_options.fleetStore = settings;
    Q_EMIT optionsChanged(m_options);
}

void Station::setUploadRetries(int retries)
{
    retries = std::clamp(retries, 0, StationOptions::maxRetries);
    // A job's retries are the engineer's decision, not a click's.
    if (retries == m_options.retries || m_options.job)
        return;
    m_options.retries = retries;
    Q_EMIT optionsChanged(m_options);
}

QString Station::setBootCheck(const std::optional<BootCheckSettings>& check)
{
    if (check) {
        if (QString refusal = check->problem(); !refusal.isEmpty())
            return refusal;
    }
    // A board passed under a job passed the job's check, as its record line says.
    if (m_options.job && check != m_options.bootCheck)
        return tr("The production job \"%1\" sets the boot check: close the job to change it.")
            .arg(m_options.job->name);
    if (check == m_options.bootCheck)
        return QString();
    m_options.bootCheck = check;
    Q_EMIT optionsChanged(m_options);
    return QString();
}

// -- Boards and the choice

QList<ArduinoBoard> Station::boards() const
{
    // Sorts a copy and leaves the tracker's own order alone. The sort is stable: boards whose
    // ports compare as equal keep the order the tracker gave them.
    QList<ArduinoBoard> boards = m_tracker.boards();
    std::stable_sort(boards.begin(), boards.end(), [](const ArduinoBoard& left, const ArduinoBoard& right) {
        return PortOrder::before(left.port, right.port);
    });
    return boards;
}

bool Station::saysNoBoardFound() const
{
    if (!m_tracker.boards().isEmpty() || m_detection.isDetecting())
        return false;
    return m_detectionEnded || (m_tracker.isWatching() && !m_tracker.isListingBoardsPresent());
}

void Station::choiceChanged()
{
    // Before the first listing has settled the remembered boards may still come: they stay remembered.
    if (m_choice.hasSettled()) {
        QList<BoardIdentity> toRemember = m_choice.toRemember(m_tracker.roster().watchedBoards());
        if (toRemember != m_ticksToRemember) {
            m_ticksToRemember = std::move(toRemember);
            Q_EMIT tickedBoardsToRemember(m_ticksToRemember);
        }
    }
    Q_EMIT boardsChanged();
}

void Station::detectBoards()
{
    if (m_detection.isDetecting())
        return;
    m_detection.detectBoards();
    m_choice.detectionStarted();
    choiceChanged();
}

void Station::listed(const QList<ArduinoBoard>& found)
{
    m_detectionEnded = true;
    // The tracker takes the listing before the choice does, because the choice is handed the
    // roster as it stands after the listing. The console line needs the same order: it sets the
    // number found against the number of boards now known.
    m_tracker.applyListing(found);
    m_choice.detected(found, m_tracker.roster().watchedBoards());
    m_console.appendToConsole(BoardDetection::countLine(found.size(), m_tracker.boards().size()));
    choiceChanged();
}

void Station::tickBoards(const QList<QUuid>& ids)
{
    m_choice.operatorTicked(ids, m_tracker.roster().watchedBoards());
    choiceChanged();
}

void Station::startWatching()
{
    m_tracker.startWatching();
    if (m_versionAsked)
        return;
    // The tool's version goes into every upload record: it is read once, as soon as the tool is there,
    // so that a record rarely has to say it is unknown.
    m_versionAsked = true;
    m_versionReader.start();
    // Station mode comes on once boards are followed.
    switchStationMode(m_options.stationMode);
}

void Station::stopWatching()
{
    m_tracker.stopWatching();
}

void Station::followBoardsAfresh()
{
    if (!m_tracker.isWatching())
        return;
    m_tracker.stopWatching();
    m_tracker.startWatching();
}

WatchedBoard Station::watchedOrListed(const ArduinoBoard& board) const
{
    // A board the tracker has no entry for gets an identity made of its port alone, so that it can
    // still be uploaded to and matched by port.
    return m_tracker.board(board.id).value_or(WatchedBoard{board, {board.port, {}, {}}, {}, {}});
}

void Station::nameJobsBoards()
{
    // A running upload's row, and the record line it ends with, say the name the board is known by now,
    // not "Unknown" from before; an ended one keeps the name its record line has.
    QList<UploadJob*> jobs = m_jobs.jobs();
    if (m_single)
        jobs.append(m_single.get());
    for (UploadJob* job : jobs) {
        if (job->hasEnded())
            continue;
        const std::optional<WatchedBoard> present = m_tracker.roster().board(job->board().identity);
        if (present && BoardRoster::isNamed(present->board.name))
            job->setBoardName(present->board.name);
    }
}

void Station::boardPlugged(const WatchedBoard& board, bool wasPresent)
{
    Q_EMIT boardArrived(board, wasPresent);
    if (wasPresent) {
        m_stationMode.notePresent(board.identity);
        return;
    }
    m_choice.boardsChanged(m_tracker.roster().watchedBoards(), {board});
    choiceChanged();
    if (m_stationMode.takeForFlashing(board.identity))
        flashOnStation(board);
}

void Station::boardUnplugged(const WatchedBoard& board)
{
    Q_EMIT boardLeft(board);
    m_stationMode.unplugged(board.identity);
    const auto sameBoard = [&board](const WatchedBoard& waiting) {
        return waiting.identity.matches(board.identity);
    };
    if (m_waiting.removeIf(sameBoard) + m_heldForImage.removeIf(sameBoard) > 0)
        noteWaiting();
    // Its upload cannot go on: avrdude would only print read errors until a limit ran out.
    if (m_single && m_single->isRunning() && m_single->board().identity.matches(board.identity))
        m_single->endBecauseUnplugged();
    for (UploadJob* job : m_jobs.jobs()) {
        if (job->isRunning() && job->board().identity.matches(board.identity))
            job->endBecauseUnplugged();
    }
}

// -- Uploads

bool Station::isUploading() const
{
    return (m_single && m_single->isRunning()) || m_jobs.isRunning();
}

void Station::uploadToTickedBoards()
{
    // Running rows block this as well, including those of station mode. That is what lets
    // uploadToOne() and uploadToSeveral() replace m_single without cutting off an upload.
    if (isUploading() || !m_image)
        return;
    QList<WatchedBoard> ticked;
    // Goes through the boards present and not through the ticks, so a ticked id without a board is
    // dropped. If none is left, neither branch below starts anything.
    for (const ArduinoBoard& board : m_tracker.boards()) {
        if (m_choice.ticked().contains(board.id))
            ticked.append(watchedOrListed(board));
    }
    if (ticked.size() == 1)
        uploadToOne(ticked.first(), *m_image);
    else if (ticked.size() > 1)
        uploadToSeveral(ticked, *m_image);
}

void Station::uploadToBoards(const QList<QUuid>& ids)
{
    if (!m_image || (m_single && m_single->isRunning()))
        return;
    for (const ArduinoBoard& board : m_tracker.boards()) {
        if (!ids.contains(board.id))
            continue;
        const WatchedBoard watched = watchedOrListed(board);
        // Compares identities rather than ids, so a running row is recognised even when its board
        // is now listed under another id.
        const bool running = std::ranges::any_of(m_jobs.jobs(), [&watched](const UploadJob* job) {
            return job->isRunning() && job->board().identity.matches(watched.identity);
        });
        if (!running)
            startRow(watched, *m_image, true);
    }
}

void Station::uploadToOne(const WatchedBoard& board, const QString& image)
{
    // The rows of an earlier upload to several boards would only confuse this one.
    m_jobs.removeEnded();
    m_single = std::make_unique<UploadJob>(board, image, m_options.timeLimits.upload, m_ports,
                                           UploadJob::Console{m_transcript, m_console});
    UploadJob* const job = m_single.get();
    prepareJob(*job);
    connect(job, &UploadJob::changed, this, &Station::singleUploadChanged);
    connect(job, &UploadJob::finished, this, &Station::singleUploadEnded);
    job->start();
    Q_EMIT uploadingChanged();
}

void Station::singleUploadEnded()
{
    Q_EMIT uploadingChanged();
    Q_EMIT uploadFinished(*m_single);
    const UploadResult& result = m_single->uploadResult();
    Q_EMIT alertsRaised(AlertPolicy::alertsFor(AlertPolicy::Round::Single,
                                               {{result.port, result, m_single->wholeResultText(), true}},
                                               m_coreWorkPending));
    // Boards that waited start once this result and its alert have been dealt with, never inside them.
    flashWaitingBoardsLater();
}

void Station::uploadToSeveral(const QList<WatchedBoard>& boards, const QString& image)
{
    m_jobs.removeEnded();
    // The bar under the button belongs to the single upload; the rows show these.
    m_single.reset();
    // Sent after the reset, so that listeners asking for singleUpload() get null and put the bar
    // away.
    Q_EMIT singleUploadChanged();
    m_console.appendToConsole(tr("\n=== Starting Upload to %n Boards ===", nullptr, int(boards.size())));
    m_console.appendToConsole(tr("Firmware: ") + QFileInfo(image).fileName());
    for (const WatchedBoard& board : boards)
        startRow(board, image, true);
}

UploadJob& Station::startRow(const WatchedBoard& board, const QString& image, bool startedByOperator)
{
    // The bar under the button says how the last single upload went; beside rows it is no longer so.
    if (m_single && m_single->hasEnded()) {
        m_single.reset();
        Q_EMIT singleUploadChanged();
    }
    auto job = std::make_unique<UploadJob>(board, image, m_options.timeLimits.upload, m_ports);
    prepareJob(*job);
    // The same board back in its slot (a clone without serial number in particular) keeps its row.
    for (UploadJob* earlier : m_jobs.jobs()) {
        if (!earlier->isRunning() && earlier->board().identity.matches(board.identity))
            return m_jobs.replace(earlier, std::move(job), startedByOperator);
    }
    return m_jobs.add(std::move(job), startedByOperator);
}

void Station::prepareJob(UploadJob& job)
{
    job.setRetries(m_options.retries);
    // Under a production job only its image's bytes are flashed, whichever file is chosen or however it
    // changed since.
    if (m_options.job)
        job.setRequiredSha256(m_options.job->imageSha256);
    job.setRetryDelay(m_retryDelay);
    job.setSerialNumbers(&m_serials);
    connect(&job, &UploadJob::serialNumberTaken, &m_serials, &SerialNumbers::refresh);
    job.setBootCheck(m_options.bootCheck, [&job] { return job.flashedSerial(); });
    job.setFinisher([this, &job](const UploadResult& result, std::function<void()> report) {
        recordUpload(result, job, std::move(report));
    });
}

void Station::rowEnded(UploadJob* job)
{
    m_console.appendToConsole(tr("%1: %2").arg(job->board().board.port, job->wholeResultText()));
    Q_EMIT uploadFinished(*job);
    // A pool given up since says nothing of the one the next boards take their numbers from.
    if (job->serialPoolEmpty() && m_serials.isCurrent(job->serialAssignment()))
        serialPoolEmptied(*job);
    const auto session = m_stationJobs.constFind(job);
    if (session == m_stationJobs.cend()) {
        (job->outcome() == UploadOutcome::Done ? m_batchFlashed : m_batchNotFlashed)
            .append(job->board().identity);
        return;
    }
    // Cancelled is neither done nor failed, and a refused image is no board's failure.
    const UploadResult& result = job->uploadResult();
    if (job->outcome() != UploadOutcome::Cancelled && !result.imageRefused &&
        *session == m_stationMode.session()) {
        m_stationMode.count(*session, job->outcome() == UploadOutcome::Done, result.sha256,
                            result.imageFileName);
    }
    m_stationJobs.erase(session);
    Q_EMIT stationCountsChanged();
}

void Station::roundEnded(const UploadJobList::Round& round)
{
    m_console.appendToConsole(tr("\n=== Uploads Finished: %1 Done, %2 Failed, %3 Cancelled ===")
                                  .arg(round.done)
                                  .arg(round.failed)
                                  .arg(round.cancelled));
    // The next press flashes what this batch left undone.
    if (!m_batchFlashed.isEmpty() || !m_batchNotFlashed.isEmpty()) {
        m_choice.batchEnded(std::exchange(m_batchFlashed, {}), std::exchange(m_batchNotFlashed, {}),
                            m_tracker.roster().watchedBoards());
        choiceChanged();
    }
    const AlertPolicy::Alerts alerts = AlertPolicy::alertsFor(
        round.startedByOperator ? AlertPolicy::Round::Several : AlertPolicy::Round::Station, round.ended,
        m_coreWorkPending);
    if (alerts != AlertPolicy::Alerts{})
        Q_EMIT alertsRaised(alerts);
}

void Station::cancelUploads()
{
    // Boards in m_waiting are not touched: cancelling ends uploads that run, not the turn of
    // boards still to come.
    if (m_single)
        m_single->cancel();
    m_jobs.cancelAll();
}

void Station::recordUpload(const UploadResult& result, UploadJob& job, std::function<void()> report)
{
    UploadRecord record =
        FinishedUpload::recordOf(result, job.board(), job.imagePath(), QDateTime::currentDateTime());
    record.slot = job.board().identity.slot;
    record.slotName = m_options.slotNames.slotName(record.slot);
    record.attempt = job.attempt();
    record.attempts = job.attempts();
    if (m_options.job) {
        record.jobName = m_options.job->name;
        record.jobSha256 = m_options.job->fileSha256;
    }
    m_recorder.append(record, &job, [this, report](const UploadRecorder::Written& written) {
        report();
        if (written.mended)
            m_console.appendToConsole(*written.mended);
        if (!written.error)
            return;
        const QString message =
            tr("This upload could not be added to the upload record. %1").arg(*written.error);
        m_console.appendToConsole(message);
        Q_EMIT errorRaised(message);
    });
}

// -- Station mode

void Station::setStationMode(bool on)
{
    if (on == m_stationMode.isOn())
        return;
    if (on && refusesStationMode(tr("Station mode cannot start"))) {
        // Whoever shows the switch shows it off again.
        Q_EMIT stationModeChanged();
        return;
    }
    m_options.stationMode = on;
    switchStationMode(on);
    Q_EMIT optionsChanged(m_options);
}

void Station::switchStationMode(bool on)
{
    if (on == m_stationMode.isOn())
        return;
    m_waiting.clear();
    m_heldForImage.clear();
    noteWaiting();
    if (on && refusesStationMode(tr("Station mode cannot start"))) {
        m_options.stationMode = false;
        Q_EMIT optionsChanged(m_options);
        return;
    }
    if (!on) {
        m_stationMode.switchOff();
        m_console.appendToConsole(tr("Station mode off"));
    } else {
        // The boards already there were put there before: they wait to be unplugged like flashed ones.
        QList<BoardIdentity> present;
        for (const WatchedBoard& board : m_tracker.roster().watchedBoards())
            present.append(board.identity);
        m_stationMode.switchOn(present);
        m_console.appendToConsole(
            tr("Station mode on: every board plugged in from now on gets the chosen image"));
    }
    Q_EMIT stationModeChanged();
    Q_EMIT stationCountsChanged();
}

bool Station::refusesStationMode(const QString& before)
{
    const QString refusal = imageRefusal();
    if (refusal.isEmpty())
        return false;
    const QString message = tr("%1: this image cannot be uploaded: %2").arg(before, refusal);
    m_console.appendToConsole(message);
    Q_EMIT errorRaised(message);
    return true;
}

void Station::resetStationCounts()
{
    m_stationMode.resetTally(QDateTime::currentDateTime());
    Q_EMIT stationCountsChanged();
}

bool Station::holdsStation() const
{
    // The single upload and a core installation (or the alert offering one) have the tool to themselves.
    return (m_single && m_single->isRunning()) || m_coreWorkPending;
}

void Station::flashOnStation(const WatchedBoard& board)
{
    if (!m_image) {
        m_console.appendToConsole(
            tr("Station mode: no firmware file is chosen, so %1 was not flashed").arg(board.board.port));
        return;
    }
    if (const QString refusal = imageRefusal(); !refusal.isEmpty()) {
        // The image's fault, not the board's: nothing is started, counted or recorded.
        m_console.appendToConsole(
            tr("Station mode: this image cannot be uploaded (%1), so %2 was not flashed")
                .arg(refusal, board.board.port));
        return;
    }
    if (holdsStation()) {
        m_waiting.append(board);
        noteWaiting();
        return;
    }
    if (!m_guard.accepted()) {
        // The image is still being read and checked: the board waits for the verdict.
        m_heldForImage.append(board);
        noteWaiting();
        return;
    }
    if (m_guard.looksChanged()) {
        m_heldForImage.append(board);
        noteWaiting();
        m_console.appendToConsole(tr("Station mode: %1 waits until the changed image is confirmed (Use the "
                                     "changed image)")
                                      .arg(board.board.port));
        Q_EMIT boardsChanged();
        return;
    }
    // Rows of boards no longer plugged in give way to the new ones; the others still say how they went.
    m_jobs.removeEnded(
        [this](const UploadJob& job) { return !m_tracker.roster().board(job.board().identity).has_value(); });
    m_console.appendToConsole(
        tr("Station mode: uploading %1 to %2").arg(QFileInfo(*m_image).fileName(), board.board.port));
    const UploadJob& job = startRow(board, *m_image, false);
    m_stationJobs.insert(&job, m_stationMode.session());
}

void Station::setCoreWorkPending(bool pending)
{
    m_coreWorkPending = pending;
    if (!pending)
        flashWaitingBoardsLater();
}

void Station::flashWaitingBoardsLater()
{
    // Queued, so it runs from the event loop after the caller has returned. Several queued calls
    // do no harm: the first one takes the whole list and the others find it empty.
    if (!m_waiting.isEmpty())
        QMetaObject::invokeMethod(this, &Station::flashWaitingBoards, Qt::QueuedConnection);
}

void Station::flashWaitingBoards()
{
    if (m_waiting.isEmpty() || holdsStation())
        return;
    const QList<WatchedBoard> waiting = std::exchange(m_waiting, {});
    for (const WatchedBoard& board : waiting)
        flashOnStation(board);
    noteWaiting();
}

void Station::noteWaiting()
{
    const auto waits = [this](const BoardIdentity& identity) {
        const auto same = [&identity](const WatchedBoard& board) { return board.identity.matches(identity); };
        return std::ranges::any_of(m_waiting, same) || std::ranges::any_of(m_heldForImage, same);
    };
    m_jobs.removeWaiting([&waits](const UploadJob& job) { return !waits(job.board().identity); });
    // A board that waits shows as a row, saying so, even before its first upload.
    for (const QList<WatchedBoard>* boards : {&m_waiting, &m_heldForImage}) {
        for (const WatchedBoard& board : *boards) {
            const bool shown = std::ranges::any_of(m_jobs.jobs(), [&board](const UploadJob* job) {
                return job->board().identity.matches(board.identity);
            });
            if (!shown)
                m_jobs.hold(std::make_unique<UploadJob>(board, m_image.value_or(QString()),
                                                        m_options.timeLimits.upload, m_ports));
        }
    }
    Q_EMIT waitingChanged();
}

bool Station::waitsToBeFlashed(const BoardIdentity& board) const
{
    const auto waits = [&board](const QList<WatchedBoard>& boards) {
        return std::ranges::any_of(
            boards, [&board](const WatchedBoard& waiting) { return waiting.identity.matches(board); });
    };
    return waits(m_waiting) || waits(m_heldForImage);
}

QString Station::waitingText(const UploadJob& job) const
{
    if (job.isRunning())
        return {};
    // Only the newest row of a board speaks for it.
    const QList<UploadJob*>& rows = m_jobs.jobs();
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        if ((*row)->board().identity.matches(job.board().identity)) {
            if (*row != &job)
                return {};
            break;
        }
    }
    const auto waits = [&job](const QList<WatchedBoard>& boards) {
        return std::ranges::any_of(boards, [&job](const WatchedBoard& board) {
            return board.identity.matches(job.board().identity);
        });
    };
    if (waits(m_heldForImage) && m_options.job && m_guard.hasChange() && !changedImageRefusal().isEmpty() &&
        m_guard.change()->report.isAccepted())
        return tr("Waiting for the job's image to be back");
    if (waits(m_heldForImage))
        return m_guard.accepted() ? tr("Waiting for the changed image (Use the changed image)")
                                  : tr("Waiting for the image to be checked");
    if (waits(m_waiting))
        return tr("Waiting for its turn");
    return {};
}

// -- Slots

void Station::nameSlot(const QString& slot, const QString& name)
{
    if (!m_options.slotNames.nameSlot(slot, name))
        return;
    Q_EMIT slotNamesChanged();
    Q_EMIT boardsChanged();
    Q_EMIT optionsChanged(m_options);
}

// -- The guarded image

void Station::setImage(const std::optional<QString>& imagePath)
{
    // Set before the guard is told, because the handlers of the guard's signals read m_image. With
    // no image the held boards are released as well, and flashOnStation() then reports each as not
    // flashed.
    m_image = imagePath;
    // Choosing an image is accepting it as it is now: boards held for a change take this one.
    m_guard.guard(imagePath);
    Q_EMIT imageChangeAccepted();
    releaseBoardsHeldForImage();
}

void Station::imageFileChanged()
{
    const std::optional<ImageGuard::Fingerprint>& change = m_guard.change();
    if (!change || !m_image)
        return;
    const HexImageReport& report = change->report;
    if (m_options.job && report.sha256 == m_options.job->imageSha256 && report.isAccepted()) {
        // The job's own bytes written again (a build putting the file back): nothing for anyone to confirm.
        m_guard.acceptChange();
        m_console.appendToConsole(
            tr("%1 was written again with the image of the job \"%2\"; it goes on being flashed.")
                .arg(QFileInfo(*m_image).fileName(), m_options.job->name));
        Q_EMIT imageChangeAccepted();
        releaseBoardsHeldForImage();
        return;
    }
    m_console.appendToConsole(tr("%1 changed on disk at %2: %3 bytes, SHA-256 %4")
                                  .arg(QFileInfo(*m_image).fileName(),
                                       m_guard.changedAt().toString(QStringLiteral("HH:mm")),
                                       QLocale().toString(report.sizeBytes), report.shortSha256()));
    if (report.isAccepted() && m_options.job && report.sha256 != m_options.job->imageSha256) {
        // The job decides which bytes are flashed: no operator's confirmation takes this change.
        m_console.appendToConsole(
            tr("The job \"%1\" holds this change for good: only the image with SHA-256 %2 "
               "is flashed under it.")
                .arg(m_options.job->name, m_options.job->imageSha256));
        if (m_stationMode.isOn())
            m_console.appendToConsole(
                tr("Station mode: boards plugged in from now on wait until the file is the "
                   "job's image again"));
    } else if (m_stationMode.isOn())
        m_console.appendToConsole(
            tr("Station mode: boards plugged in from now on wait until the changed image "
               "is confirmed (Use the changed image)"));
    Q_EMIT imageChangedOnDisk();
}

QString Station::changedImageRefusal() const
{
    if (!m_guard.hasChange())
        return QString();
    const HexImageReport& report = m_guard.change()->report;
    if (!report.isAccepted() || !m_options.job || report.sha256 == m_options.job->imageSha256)
        return report.refusal;
    return tr("it no longer matches the job \"%1\": its SHA-256 is %2, but the job expects %3")
        .arg(m_options.job->name, report.sha256, m_options.job->imageSha256);
}

QString Station::imageRefusal() const
{
    return m_image && m_guard.accepted() ? refusalOf(m_guard.accepted()->report) : QString();
}

QString Station::refusalOf(const HexImageReport& report) const
{
    if (!report.isAccepted() || !m_options.job || report.sha256 == m_options.job->imageSha256)
        return report.refusal;
    return tr("it is not the image of the job \"%1\": its SHA-256 is %2, but the job expects %3")
        .arg(m_options.job->name, report.sha256, m_options.job->imageSha256);
}

void Station::imageFirstRead(const ImageGuard::Fingerprint& found)
{
    const HexImageReport& report = found.report;
    Q_EMIT imageRead(report);
    // A file that is not there is the vanished image's case.
    if (!m_stationMode.isOn() || !found.exists)
        return;
    const QString refusal = refusalOf(report);
    if (refusal.isEmpty()) {
        // Boards that came while it was being read take it once it is accepted.
        releaseBoardsHeldForImage();
        return;
    }
    m_heldForImage.clear();
    m_waiting.clear();
    noteWaiting();
    const QString stopped =
        tr("Station mode was switched off: this image cannot be uploaded: %1").arg(refusal);
    setStationMode(false);
    m_console.appendToConsole(stopped);
    Q_EMIT errorRaised(stopped);
}

void Station::useChangedImage()
{
    if (!m_guard.hasChange() || !m_image || !changedImageRefusal().isEmpty())
        return;
    const HexImageReport report = m_guard.change()->report;
    m_guard.acceptChange();
    m_console.appendToConsole(
        tr("Using the changed image %1: %2 bytes, SHA-256 %3")
            .arg(QFileInfo(*m_image).fileName(), QLocale().toString(report.sizeBytes), report.shortSha256()));
    Q_EMIT imageChangeAccepted();
    Q_EMIT imageRead(report);
    releaseBoardsHeldForImage();
}

void Station::releaseBoardsHeldForImage()
{
    if (m_heldForImage.isEmpty())
        return;
    m_waiting.append(std::exchange(m_heldForImage, {}));
    noteWaiting();
    flashWaitingBoardsLater();
}

void Station::imageFileVanished()
{
    if (!m_image)
        return;
    const QString message = tr("%1 is no longer on disk.").arg(*m_image);
    m_console.appendToConsole(message);
    if (m_stationMode.isOn()) {
        // Nothing it holds is flashed: they wait for a file that is not there.
        m_heldForImage.clear();
        noteWaiting();
        setStationMode(false);
        const QString stopped = tr("Station mode was switched off: %1").arg(message);
        m_console.appendToConsole(stopped);
        Q_EMIT errorRaised(stopped);
    }
    // Told last: whoever shows the image may choose none in its place.
    Q_EMIT imageVanished();
}

// -- Serial numbers

QString Station::serialNumbersLeftText() const
{
    if (!m_options.serialNumbers)
        return QString();
    const std::optional<qint64> left = m_serials.left();
    const QString pool = m_options.serialNumbers->poolText();
    if (left)
        return tr("Serial numbers left: %1 of %2").arg(*left).arg(pool);
    return m_serials.isUnreadable() ? tr("Serial numbers left: unknown, the pool %1 cannot be read").arg(pool)
                                    : tr("Serial numbers left: counting (%1)").arg(pool);
}

QString Station::setSerialNumbers(const std::optional<SerialNumberScheme>& scheme)
{
    if (scheme) {
        if (const std::optional<QString> refusal = scheme->refusal())
            return *refusal;
    }
    if (scheme == m_options.serialNumbers)
        return QString();
    // A board numbered under a job got the job's number, as its record line says.
    if (m_options.job)
        return tr("The production job \"%1\" sets the serial numbers: close the job to change it.")
            .arg(m_options.job->name);
    // One run of station mode numbers its boards from one pool: its count of what is left, and its
    // stopping when that pool is empty, would otherwise speak of two.
    if (m_stationMode.isOn())
        return tr("Station mode is on: switch it off to change the serial numbers.");
    m_options.serialNumbers = scheme;
    m_serials.setScheme(m_options.serialNumbers, m_options.recordFolder);
    Q_EMIT optionsChanged(m_options);
    return QString();
}

void Station::serialPoolEmptied(const UploadJob& job)
{
    if (!m_stationMode.isOn())
        return;
    // The station says why it stops, once, whichever board found the pool empty first.
    const QString sentence = job.uploadResult().error;
    m_console.appendToConsole(sentence);
    m_options.stationMode = false;
    switchStationMode(false);
    Q_EMIT optionsChanged(m_options);
    Q_EMIT errorRaised(sentence);
}
