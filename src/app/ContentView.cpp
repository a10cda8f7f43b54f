#include "app/ContentView.h"

#include "app/SystemFolderChooser.h"
#include "app/WindowAlerts.h"
#include "boards/PortSystem.h"
#include "core/InBackground.h"
#include "core/TranscriptFile.h"
#include "station/FinishedUpload.h"
#include "ui/CheckingView.h"
#include "ui/ConsolePanel.h"
#include "ui/ToolMissingScreen.h"
#include "ui/UploadJobTable.h"
#include "ui/WorkflowPanel.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

QString recordFolder(const QString& chosen)
{
    return chosen.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : chosen;
}

ContentView::Screen screenFor(const WindowState& state)
{
    if (state.isCheckingInstallation())
        return ContentView::Screen::Checking;
    if (!state.arduinoCliInstalled())
        return ContentView::Screen::ToolMissing;
    return ContentView::Screen::Ready;
}

} // namespace

ContentView::ContentView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_console(m_state)
    , m_shellLauncher(m_console)
    , m_boardDetection(m_state, m_console, dependencies.timeLimits.detection)
    , m_boardTracker(m_state, m_console, m_boardDetection,
                     dependencies.firstListingSettling.value_or(std::chrono::milliseconds(1500)))
    , m_firmwareUpload(m_state, m_console, dependencies.timeLimits.upload,
                       dependencies.portSystem ? dependencies.portSystem : PortSystem::sharedHost())
    , m_firmwareFolder(m_state, dependencies.folderChooser ? std::move(dependencies.folderChooser)
                                                           : systemFolderChooser(this))
    , m_toolInstaller(m_state, m_console, m_shellLauncher, std::move(dependencies.installerSettings),
                      dependencies.timeLimits.toolInstallation)
    , m_coreInstaller(m_state, m_console, m_shellLauncher, dependencies.timeLimits.coreInstallation)
    , m_uploadRecorder(recordFolder(dependencies.uploadRecordFolder))
    , m_saveFileChooser(dependencies.saveFileChooser ? std::move(dependencies.saveFileChooser)
                                                     : systemSaveFileChooser(this))
    , m_urlOpener(dependencies.urlOpener ? std::move(dependencies.urlOpener) : systemUrlOpener())
    , m_timeLimits(dependencies.timeLimits)
    , m_portSystem(dependencies.portSystem ? dependencies.portSystem : PortSystem::sharedHost())
    , m_settings(dependencies.settingsFile.isEmpty()
                     ? std::make_unique<StationSettings>()
                     : std::make_unique<StationSettings>(dependencies.settingsFile))
{
    m_column = new QVBoxLayout(this);
    m_column->setSpacing(20);
    auto* heading = new QLabel(tr("Vantrel Firmware Uploader"), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.6);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignHCenter);
    heading->setContentsMargins(0, 8, 0, 0);
    m_column->addWidget(heading);

    m_screen = screenFor(m_state);
    m_screenWidget = makeScreen(m_screen);
    m_column->addWidget(m_screenWidget, 1);
    enterScreen();
    for (const auto signal :
         {&WindowState::isCheckingInstallationChanged, &WindowState::arduinoCliInstalledChanged})
        connect(&m_state, signal, this, &ContentView::showScreen);

    WindowAlerts::attach(*this);

    // The chosen image is read and checked as soon as it is chosen, so a bad one is refused
    // before anyone reaches for the upload button.
    connect(&m_state, &WindowState::selectedHexFileChanged, this, &ContentView::inspectSelectedImage);
    connect(&m_imageInspection, &ImageInspection::inspected, this, [this](const InspectedImage& image) {
        m_state.setSelectedImageReport(image.report);
        m_state.setIsInspectingImage(false);
    });

    // Every finished upload is in the upload record before the window says how it ended.
    m_firmwareUpload.setFinisher([this](const FirmwareUpload::Record& upload, std::function<void()> report) {
        recordUpload(upload, m_uploadBoard, this, std::move(report));
    });
    // The rows' uploads make the window busy as the single one does; the alerts they would each raise
    // come once a round of them has ended.
    connect(&m_uploadJobs, &UploadJobList::runningCountChanged, this, [this] {
        m_state.setRunningUploadCount(m_uploadJobs.runningCount());
        m_state.setIsUploading(m_uploadJobs.isRunning());
    });
    connect(&m_uploadJobs, &UploadJobList::jobFinished, this, &ContentView::reportJobEnd);
    connect(&m_uploadJobs, &UploadJobList::roundFinished, this, &ContentView::reportRound);
    connect(&m_uploadJobs, &UploadJobList::jobsRemoved, this, [this](const QList<UploadJob*>& removed) {
        if (removed.contains(m_shownJob.data()))
            showTranscriptOf(nullptr);
    });
    // Station mode: boards plugged in get the chosen image, once until they are unplugged.
    connect(&m_state, &WindowState::stationModeChanged, this, &ContentView::switchStationMode);
    connect(&m_boardTracker, &BoardTracker::boardPlugged, this, &ContentView::boardPlugged);
    connect(&m_boardTracker, &BoardTracker::boardUnplugged, this, &ContentView::boardUnplugged);
    for (const auto signal : {&WindowState::isUploadingChanged, &WindowState::isInstallingCoreChanged})
        connect(&m_state, signal, this, &ContentView::flashWaitingBoards);
    connect(&m_uploadJobs, &UploadJobList::jobFinished, this, [this](UploadJob* job) {
        const auto session = m_stationJobs.constFind(job);
        if (session == m_stationJobs.cend())
            return;
        // Cancelled is neither done nor failed.
        if (job->result() != UploadJob::Result::Cancelled)
            m_station.count(*session, job->result() == UploadJob::Result::Done);
        m_stationJobs.erase(session);
        showStationCounts();
    });
    restoreStation();

    connect(&m_versionReader, &ToolVersionReader::finished, this,
            [this](const std::optional<QString>& version) {
                m_uploadRecorder.setToolVersion(version);
                Q_EMIT arduinoCliVersionRead(version);
            });

    // Escape stops whatever is busy, wherever the focus is in the window.
    auto* cancelShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelShortcut->setContext(Qt::WindowShortcut);
    connect(cancelShortcut, &QShortcut::activated, this, &ContentView::cancelAll);
}

void ContentView::inspectSelectedImage()
{
    m_state.setSelectedImageReport(std::nullopt);
    const std::optional<QString>& image = m_state.selectedHexFile();
    m_state.setIsInspectingImage(image.has_value());
    if (image)
        m_imageInspection.inspect(*image);
    else
        m_imageInspection.clear();
}

void ContentView::uploadFirmware()
{
    if (m_state.isUploading())
        return;
    const QList<ArduinoBoard> ticked = m_state.tickedBoards();
    if (ticked.size() > 1) {
        uploadToSeveral(ticked);
        return;
    }
    if (!m_state.selectedBoard() || !m_state.selectedHexFile())
        return;
    // The rows of an earlier upload to several boards would only confuse this one.
    m_uploadJobs.removeEnded();
    const ArduinoBoard& board = *m_state.selectedBoard();
    m_uploadBoard = m_boardTracker.board(board.id).value_or(WatchedBoard{board, {board.port, {}}, {}, {}});
    m_firmwareUpload.uploadFirmware();
}

void ContentView::uploadToSeveral(const QList<ArduinoBoard>& boards)
{
    const std::optional<QString> image = m_state.selectedHexFile();
    if (!image)
        return;
    m_uploadJobs.removeEnded();
    // The bar under the button belongs to the single upload; the rows show these.
    m_state.setUploadStatus(WindowState::UploadStatus::Idle);
    m_console.appendToConsole(tr("\n=== Starting Upload to %n Boards ===", nullptr, int(boards.size())));
    m_console.appendToConsole(tr("Firmware: ") + QFileInfo(*image).fileName());
    for (const ArduinoBoard& board : boards) {
        const WatchedBoard watched =
            m_boardTracker.board(board.id).value_or(WatchedBoard{board, {board.port, {}}, {}, {}});
        startJob(watched, *image, true);
    }
}

UploadJob& ContentView::startJob(const WatchedBoard& board, const QString& imagePath, bool startedByOperator)
{
    auto job = std::make_unique<UploadJob>(board, imagePath, m_timeLimits.upload, m_portSystem);
    UploadJob* const made = job.get();
    made->setFinisher([this, made](const FirmwareUpload::Record& upload, std::function<void()> report) {
        recordUpload(upload, made->board(), made, std::move(report));
    });
    return m_uploadJobs.add(std::move(job), startedByOperator);
}

void ContentView::reportJobEnd(UploadJob* job)
{
    m_console.appendToConsole(tr("%1: %2").arg(job->board().board.port, job->resultText()));
}

void ContentView::reportRound(const UploadJobList::Round& round)
{
    m_console.appendToConsole(tr("\n=== Uploads Finished: %1 Done, %2 Failed, %3 Cancelled ===")
                                  .arg(round.done)
                                  .arg(round.failed)
                                  .arg(round.cancelled));
    if (round.coreMissing)
        m_state.setShowCoreInstallAlert(true);
    if (round.architectureMismatch)
        m_state.setShowArchitectureError(true);
    if (!round.operatorFailures.isEmpty()) {
        m_state.setErrorMessage(
            tr("The upload failed on %n board(s):", nullptr, int(round.operatorFailures.size())) +
            QStringLiteral("\n\n") + round.operatorFailures.join(u'\n') + QStringLiteral("\n\n") +
            tr("Select a board's row to read its transcript."));
        m_state.setShowError(true);
    }
}

void ContentView::cancelUpload()
{
    m_firmwareUpload.cancel();
    m_uploadJobs.cancelAll();
}

void ContentView::showTranscriptOf(UploadJob* job)
{
    m_shownJob = job;
    if (!m_consolePanel)
        return;
    if (job)
        m_consolePanel->showTranscriptOf(job->state(), tr("Console Output: %1").arg(job->board().board.port),
                                         false);
    else
        m_consolePanel->showTranscriptOf(m_state, tr("Console Output"), true);
}

void ContentView::restoreStation()
{
    m_rememberedImage = m_settings->imageFileName();
    m_rememberedBoards = m_settings->tickedBoards();
    m_rememberedStationMode = m_settings->stationMode();
    // The remembered choice is the operator's: no board is chosen by itself meanwhile.
    m_boardTracker.setChoosesLoneBoard(m_rememberedBoards.isEmpty());
    const QString folder = m_settings->firmwareFolder();
    // A folder gone since (an unplugged drive) is quietly forgotten rather than an alert at launch; the
    // check runs in the background, as the folder may sit on a slow mount.
    if (!folder.isEmpty()) {
        inBackground(
            this, [folder] { return QFileInfo(folder).isDir(); },
            [this, folder](bool present) {
                if (!present || m_state.hexDirectory()) {
                    m_rememberedImage.clear();
                    return;
                }
                m_state.setHexDirectory(folder);
                m_firmwareFolder.loadHexFiles(folder);
            });
    } else {
        m_rememberedImage.clear();
    }
    // The image comes back by its name, if the folder still holds it.
    connect(&m_firmwareFolder, &FirmwareFolder::hexFilesLoaded, this, [this] {
        const QString name = std::exchange(m_rememberedImage, QString());
        for (const QString& path : m_state.hexFiles()) {
            if (!name.isEmpty() && !m_state.selectedHexFile() && QFileInfo(path).fileName() == name)
                m_state.setSelectedHexFile(path);
        }
    });
    connect(&m_state, &WindowState::detectedBoardsChanged, this, &ContentView::tickRememberedBoards);

    // From then on every change is remembered.
    connect(&m_state, &WindowState::hexDirectoryChanged, this,
            [this] { m_settings->setFirmwareFolder(m_state.hexDirectory().value_or(QString())); });
    connect(&m_state, &WindowState::selectedHexFileChanged, this, [this] {
        if (m_rememberedImage.isEmpty())
            m_settings->setImageFileName(
                m_state.selectedHexFile() ? QFileInfo(*m_state.selectedHexFile()).fileName() : QString());
    });
    connect(&m_state, &WindowState::tickedBoardIdsChanged, this, &ContentView::rememberTickedBoards);
    connect(&m_state, &WindowState::stationModeChanged, this,
            [this] { m_settings->setStationMode(m_state.stationMode()); });
}

void ContentView::tickRememberedBoards()
{
    if (m_rememberedBoards.isEmpty())
        return;
    QList<QUuid> ticked = m_state.tickedBoardIds();
    for (const WatchedBoard& board : m_boardTracker.roster().watchedBoards()) {
        const auto remembered = std::find_if(
            m_rememberedBoards.begin(), m_rememberedBoards.end(),
            [&board](const BoardIdentity& identity) { return identity.matches(board.identity); });
        if (remembered != m_rememberedBoards.end() && !ticked.contains(board.board.id)) {
            ticked.append(board.board.id);
            m_rememberedBoards.erase(remembered);
        }
    }
    m_state.setTickedBoardIds(ticked);
    if (m_rememberedBoards.isEmpty())
        m_boardTracker.setChoosesLoneBoard(true);
}

void ContentView::rememberTickedBoards()
{
    // Boards remembered but not plugged in yet stay remembered.
    QList<BoardIdentity> boards = m_rememberedBoards;
    for (const ArduinoBoard& board : m_state.tickedBoards()) {
        if (const std::optional<WatchedBoard> watched = m_boardTracker.board(board.id))
            boards.append(watched->identity);
    }
    m_settings->setTickedBoards(boards);
}

void ContentView::switchStationMode()
{
    m_stationWaiting.clear();
    if (!m_state.stationMode()) {
        m_station.switchOff();
        m_console.appendToConsole(tr("Station mode off"));
        return;
    }
    // The boards already there were put there before: they wait to be unplugged like flashed ones.
    QList<BoardIdentity> present;
    for (const WatchedBoard& board : m_boardTracker.roster().watchedBoards())
        present.append(board.identity);
    m_station.switchOn(present);
    showStationCounts();
    m_console.appendToConsole(
        tr("Station mode on: every board plugged in from now on gets the chosen image"));
}

void ContentView::boardPlugged(const WatchedBoard& board, bool wasPresent)
{
    if (wasPresent)
        m_station.notePresent(board.identity);
    else if (m_station.takeForFlashing(board.identity))
        flashOnStation(board);
}

void ContentView::boardUnplugged(const WatchedBoard& board)
{
    m_station.unplugged(board.identity);
    m_stationWaiting.removeIf(
        [&board](const WatchedBoard& waiting) { return waiting.identity.matches(board.identity); });
}

void ContentView::flashOnStation(const WatchedBoard& board)
{
    const std::optional<QString> image = m_state.selectedHexFile();
    if (!image) {
        m_console.appendToConsole(
            tr("Station mode: no firmware file is chosen, so %1 was not flashed").arg(board.board.port));
        return;
    }
    // The single upload and a core installation have the tool to themselves; the board waits for them.
    const bool singleUpload = m_state.isUploading() && !m_uploadJobs.isRunning();
    if (singleUpload || m_state.isInstallingCore()) {
        m_stationWaiting.append(board);
        return;
    }
    // Rows of boards no longer plugged in give way to the new ones; the others still say how they went.
    m_uploadJobs.removeEnded([this](const UploadJob& job) {
        return !m_boardTracker.roster().board(job.board().identity).has_value();
    });
    m_console.appendToConsole(
        tr("Station mode: uploading %1 to %2").arg(QFileInfo(*image).fileName(), board.board.port));
    const UploadJob& job = startJob(board, *image, false);
    m_stationJobs.insert(&job, m_station.session());
}

void ContentView::flashWaitingBoards()
{
    if (m_stationWaiting.isEmpty() || m_state.isInstallingCore() ||
        (m_state.isUploading() && !m_uploadJobs.isRunning()))
        return;
    const QList<WatchedBoard> waiting = std::exchange(m_stationWaiting, {});
    for (const WatchedBoard& board : waiting)
        flashOnStation(board);
}

void ContentView::showStationCounts()
{
    m_state.setStationCounts(m_station.done(), m_station.failed());
}

void ContentView::recordUpload(const FirmwareUpload::Record& upload, const WatchedBoard& board,
                               QObject* context, std::function<void()> report)
{
    const UploadRecord record = FinishedUpload::recordOf(upload, board, QDateTime::currentDateTime());
    m_uploadRecorder.append(record, context, [this, report](const std::optional<QString>& error) {
        report();
        if (error)
            reportRecordFailure(*error);
    });
}

void ContentView::reportRecordFailure(const QString& reason)
{
    const QString message = tr("This upload could not be added to the upload record. %1").arg(reason);
    m_console.appendToConsole(message);
    // An upload that failed too has its own alert up: both are said in it.
    m_state.setErrorMessage(m_state.showError() ? m_state.errorMessage() + QStringLiteral("\n\n") + message
                                                : message);
    m_state.setShowError(true);
}

const QString& ContentView::shownTranscript() const
{
    return m_shownJob ? m_shownJob->state().consoleOutput() : m_state.consoleOutput();
}

void ContentView::openUploadRecord()
{
    // The folder exists once something was recorded; before that it is made, so there is a place to show.
    inBackground(
        this, [folder = m_uploadRecorder.folder()] { return QDir().mkpath(folder); },
        [this](bool made) {
            const QString folder = m_uploadRecorder.folder();
            if (made && m_urlOpener(QUrl::fromLocalFile(folder)))
                return;
            const QString message = tr("The folder of the upload record could not be opened: %1")
                                        .arg(QDir::toNativeSeparators(folder));
            m_console.appendToConsole(message);
            m_state.setErrorMessage(message);
            m_state.setShowError(true);
        });
}

void ContentView::saveTranscript()
{
    const QString suggested = QDir::home().filePath(
        tr("transcript %1.txt")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"))));
    const std::optional<QString> path = m_saveFileChooser(suggested);
    if (!path)
        return;
    inBackground(
        this, [path = *path, text = shownTranscript()] { return TranscriptFile::write(path, text); },
        [this, path = *path](const std::optional<QString>& error) {
            if (!error) {
                m_console.appendToConsole(tr("Transcript saved to %1").arg(QDir::toNativeSeparators(path)));
                return;
            }
            m_console.appendToConsole(*error);
            m_state.setErrorMessage(*error);
            m_state.setShowError(true);
        });
}

void ContentView::cancelAll()
{
    cancelDetection();
    cancelUpload();
    cancelCoreInstallation();
    cancelToolInstallation();
}

void ContentView::showScreen()
{
    const Screen wanted = screenFor(m_state);
    if (wanted == m_screen)
        return;
    m_screen = wanted;
    // Each screen is made afresh when it is entered. The old one may be inside one of its own
    // signal handlers right now, so it is only detached here and deleted once control returns.
    QWidget* old = m_screenWidget;
    m_column->removeWidget(old);
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
    m_screenWidget = makeScreen(m_screen);
    m_column->addWidget(m_screenWidget, 1);
    enterScreen();
}

void ContentView::enterScreen()
{
    // Boards are followed as they come and go while the operator can choose them, and only then.
    if (m_screen == Screen::Ready)
        m_boardTracker.startWatching();
    else
        m_boardTracker.stopWatching();
    // The tool's version goes into every upload record; it is read once, when the tool is first there.
    if (m_screen == Screen::Ready && !m_versionAsked) {
        m_versionAsked = true;
        // Station mode comes back once the window is ready to follow boards.
        if (m_rememberedStationMode)
            m_state.setStationMode(true);
        m_uploadRecorder.expectToolVersion();
        m_versionReader.start();
    }
}

QWidget* ContentView::makeScreen(Screen screen)
{
    switch (screen) {
    case Screen::Checking:
        return new CheckingView(this);
    case Screen::ToolMissing: {
        auto* toolMissing = new ToolMissingScreen(m_state, this);
        connect(toolMissing, &ToolMissingScreen::installRequested, this, &ContentView::installArduinoCli);
        connect(toolMissing, &ToolMissingScreen::cancelRequested, this, &ContentView::cancelToolInstallation);
        return toolMissing;
    }
    case Screen::Ready:
        return makeReadyColumn();
    }
    return nullptr;
}

QWidget* ContentView::makeReadyColumn()
{
    // At the smallest window size the column is taller than the room below the heading: it
    // scrolls then, rather than squeezing its buttons and pickers.
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget(scroller);
    auto* workflow = new WorkflowPanel(m_state, column);
    auto* console = new ConsolePanel(m_state, column);
    connect(workflow, &WorkflowPanel::browseRequested, this, &ContentView::selectHexDirectory);
    connect(workflow, &WorkflowPanel::detectRequested, this, &ContentView::detectBoards);
    connect(workflow, &WorkflowPanel::uploadRequested, this, &ContentView::uploadFirmware);
    connect(workflow, &WorkflowPanel::cancelDetectionRequested, this, &ContentView::cancelDetection);
    connect(workflow, &WorkflowPanel::cancelUploadRequested, this, [this] {
        cancelUpload();
        cancelCoreInstallation();
    });
    auto* jobTable = new UploadJobTable(m_uploadJobs, column);
    jobTable->setVisible(!m_uploadJobs.jobs().isEmpty());
    connect(&m_uploadJobs, &UploadJobList::jobAdded, jobTable, [jobTable] { jobTable->show(); });
    connect(&m_uploadJobs, &UploadJobList::jobsRemoved, jobTable,
            [this, jobTable] { jobTable->setVisible(!m_uploadJobs.jobs().isEmpty()); });
    connect(jobTable, &UploadJobTable::selectedJobChanged, this, &ContentView::showTranscriptOf);
    connect(console, &ConsolePanel::ownTranscriptRequested, jobTable, &QTreeWidget::clearSelection);
    m_consolePanel = console;
    m_jobTable = jobTable;
    m_shownJob = nullptr;
    connect(console, &ConsolePanel::copyRequested, this, &ContentView::copyConsoleToClipboard);
    connect(console, &ConsolePanel::saveRequested, this, &ContentView::saveTranscript);

    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(20);
    layout->addWidget(workflow);
    layout->addWidget(jobTable);
    layout->addWidget(console);
    layout->addStretch();
    scroller->setWidget(column);
    return scroller;
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        checkArduinoCliInstallation();
}
