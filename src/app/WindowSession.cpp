/*
 * Builds the objects the window works with, wires their reports to one window state, and carries
 * the operator's requests to them. The constructor joins everything: start values come from the
 * settings, problems end in raiseError(), and a changed job or option leads to followFleetStore(),
 * which matches the store to the station's options and record file. An opened job supplies the
 * passphrase check that leaveOperatorView() uses. At launch, openJobAtLaunch() picks up what
 * rememberOperatorView() stored.
 */
#include "app/WindowSession.h"

#include "app/FirmwareStatus.h"
#include "app/InstallerStatus.h"
#include "app/RememberedOptions.h"
#include "app/StationStatus.h"
#include "app/SystemFolderChooser.h"
#include "job/EngineerPassphrase.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

StationSettings settingsIn(const QString& file)
{
    if (file.isEmpty())
        return StationSettings();
    return StationSettings(file);
}

StationOptions stationOptions(const WindowSession::Dependencies& dependencies,
                              const StationSettings& settings)
{
    StationOptions options;
    options.timeLimits = dependencies.timeLimits;
    // AppDataLocation is made from the application's names, so those have to be set before a
    // session is built without a folder of its own; otherwise the record would land elsewhere.
    options.recordFolder = dependencies.uploadRecordFolder.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                               : dependencies.uploadRecordFolder;
    return RememberedOptions::read(settings, options);
}

Station::Dependencies stationDependencies(const WindowSession::Dependencies& dependencies,
                                          const StationSettings& settings)
{
    // The ticked boards and the tally are read from the settings once, here. A settling time that
    // is given counts even when it is zero: only an absent one becomes 1500 ms.
    return {.portSystem = dependencies.portSystem,
            .firstListingSettling =
                dependencies.firstListingSettling.value_or(std::chrono::milliseconds(1500)),
            .sysRoot = dependencies.sysRoot.isEmpty() ? QStringLiteral("/sys") : dependencies.sysRoot,
            .tickedBoards = settings.tickedBoards(),
            .tally = settings.stationTally()};
}

} // namespace

// Members are made in the order the header declares them, whatever the order here: m_settings must
// exist before the station's options are read from it, and m_console before the launcher and
// installers that are handed it. The choosers and askers are moved out of the dependencies, so
// nothing may read them afterwards. saveFileChooser is needed twice, so m_fileActions takes a copy
// and only m_jobs, made later, moves it. The two station helpers read only fields that are never
// moved.
WindowSession::WindowSession(Dependencies dependencies, QWidget* dialogWindow, QObject* parent)
    : QObject(parent)
    , m_console(m_state)
    , m_shellLauncher(m_console)
    , m_firmwareFolder(dependencies.folderChooser ? std::move(dependencies.folderChooser)
                                                  : systemFolderChooser(dialogWindow))
    , m_toolInstaller(m_console, m_shellLauncher, std::move(dependencies.installerSettings),
                      dependencies.timeLimits.toolInstallation)
    , m_coreInstaller(m_console, m_shellLauncher, dependencies.timeLimits.coreInstallation)
    , m_settings(settingsIn(dependencies.settingsFile))
    , m_station(m_state, m_console, stationOptions(dependencies, m_settings),
                stationDependencies(dependencies, m_settings))
    , m_rememberedFirmware(m_firmwareFolder, m_settings)
    , m_boards(m_station)
    , m_rows(m_station.jobs())
    , m_fileActions(m_console,
                    dependencies.saveFileChooser ? dependencies.saveFileChooser
                                                 : systemSaveFileChooser(dialogWindow),
                    dependencies.urlOpener ? std::move(dependencies.urlOpener) : systemUrlOpener())
    , m_askSlotName(dependencies.slotNameAsker ? std::move(dependencies.slotNameAsker)
                                               : systemSlotNameAsker(dialogWindow))
    , m_tiles(m_station)
    , m_askPassphrase(dependencies.passphraseAsker ? std::move(dependencies.passphraseAsker)
                                                   : systemPassphraseAsker(dialogWindow))
    , m_playCue(dependencies.cuePlayer ? std::move(dependencies.cuePlayer)
                                       : [this](OperatorCue cue) { m_sounds.play(cue); })
    , m_operatorSounds(m_settings.operatorSounds())
    , m_jobs(
          m_station, m_settings, m_firmwareFolder, m_state, m_console,
          {dependencies.jobFileOpener ? std::move(dependencies.jobFileOpener)
                                      : systemJobFileOpener(dialogWindow),
           dependencies.newJobAsker ? std::move(dependencies.newJobAsker) : systemNewJobAsker(dialogWindow),
           dependencies.saveFileChooser ? std::move(dependencies.saveFileChooser)
                                        : systemSaveFileChooser(dialogWindow)},
          [this](const QString& message) { raiseError(message); })
    , m_askFleetStore(dependencies.fleetStoreAsker ? std::move(dependencies.fleetStoreAsker)
                                                   : systemFleetStoreAsker(dialogWindow))
{
    const auto raise = [this](const QString& message) { raiseError(message); };
    m_settings.setProblemHandler(raise);
    RememberedOptions::keep(m_station, m_settings);
    FirmwareStatus::attach(m_firmwareFolder, m_rememberedFirmware, m_state, *this, raise);
    InstallerStatus::attach(m_toolInstaller, m_coreInstaller, m_state, *this, raise);
    StationStatus::attach(m_station, m_state, *this, raise);
    connect(&m_fileActions, &WindowFileActions::failed, this, &WindowSession::raiseError);
    connect(&m_station, &Station::toolVersionRead, this, &WindowSession::arduinoCliVersionRead);
    // The watch names boards by the installed cores: one that began without the AVR core never will.
    connect(&m_coreInstaller, &CoreInstaller::finished, this, [this](CoreInstaller::Outcome outcome) {
        if (outcome == CoreInstaller::Outcome::Installed)
            m_station.followBoardsAfresh();
    });
    // Run once now and again at each change of names. The function handed over looks the label up
    // in the station when called, so it holds no copy that could go stale.
    const auto labelSlots = [this] {
        m_rows.setSlotLabel(
            [this](const BoardIdentity& identity) { return m_station.slotNames().slotLabel(identity); });
    };
    labelSlots();
    connect(&m_station, &Station::slotNamesChanged, this, labelSlots);
    m_rows.setWaitingText([this](const UploadJob& job) { return m_station.waitingText(job); });
    connect(&m_station, &Station::waitingChanged, &m_rows, &UploadJobTableModel::waitingChanged);

    m_operatorCounts.follow(m_station);
    // The sounds belong to the operator view: the desk at the screen stays quiet.
    connect(&m_operatorCounts, &OperatorCounts::cued, this, [this](OperatorCue cue) {
        if (m_state.operatorView() && m_operatorSounds)
            m_playCue(cue);
    });
    connect(&m_jobs, &WindowJobs::jobChanged, this, &WindowSession::showJobInOperatorView);
    // The station already has its remembered options, so the first store is set up by this direct
    // call; the two connections below cover later changes.
    followFleetStore();
    connect(&m_station, &Station::optionsChanged, this, &WindowSession::followFleetStore);
    // A job's options are taken whole (Station::setOptions), not told in optionsChanged.
    connect(&m_jobs, &WindowJobs::jobChanged, this, &WindowSession::followFleetStore);
    // m_fleetStore is looked up at each signal, so this connection needs no renewal when the store
    // is exchanged; it is empty while the record is sent nowhere.
    connect(&m_station.recorder(), &UploadRecorder::linesWritten, this, [this] {
        if (m_fleetStore)
            m_fleetStore->wake();
    });
}

void WindowSession::configureFleetStore()
{
    if (const std::optional<FleetStoreAnswer> answer = m_askFleetStore(m_station.options().fleetStore))
        m_station.setFleetStore(answer->settings);
}

// With the same settings and record path this returns at once and the sender runs on undisturbed.
// Otherwise the old store is retired first, and a new one is made only if the options name one.
// fleetStoreChanged() is not sent when there was no store before and there is none now.
void WindowSession::followFleetStore()
{
    const std::optional<FleetStoreSettings>& settings = m_station.options().fleetStore;
    const QString recordPath = m_station.recorder().filePath();
    // A job's own record folder is another record to send, even to the same store.
    if (m_fleetStore && settings && m_fleetStore->settings() == *settings && m_fleetRecordPath == recordPath)
        return;
    const bool had = m_fleetStore != nullptr;
    if (m_fleetStore)
        retireFleetStore(std::move(m_fleetStore));
    m_fleetRecordPath.clear();
    m_state.setFleetStoreLine(QString());
    if (!settings) {
        if (had)
            Q_EMIT fleetStoreChanged();
        return;
    }
    m_fleetRecordPath = recordPath;
    m_fleetStore = std::make_unique<FleetStore>(*settings, recordPath, m_station.recorder().stationName());
    // The sender's state is the line; a problem that retrying will not mend is one alert, not one a try.
    connect(m_fleetStore.get(), &FleetStore::stateChanged, this,
            [this](const FleetSendState& state) { m_state.setFleetStoreLine(FleetStore::statusLine(state)); });
    connect(m_fleetStore.get(), &FleetStore::alert, this, &WindowSession::raiseError);
    m_state.setFleetStoreLine(tr("Fleet store: connecting to %1").arg(settings->connection));
    Q_EMIT fleetStoreChanged();
}

void WindowSession::retireFleetStore(std::unique_ptr<FleetStore> store)
{
    // A connection attempt under way ends only within its connect_timeout: the store ends on its own
    // thread's time, never holding the window, and says nothing more to it meanwhile.
    FleetStore* const retired = store.get();
    // Must come before the connection to stopped below: it cuts every connection from the store to
    // this session, and would cut that one too.
    disconnect(retired, nullptr, this, nullptr);
    connect(retired, &FleetStore::stopped, this, [this, retired] {
        // Let go once its signal has returned.
        QMetaObject::invokeMethod(
            this,
            [this, retired] {
                std::erase_if(m_retiredFleetStores, [retired](const auto& held) { return held.get() == retired; });
            },
            Qt::QueuedConnection);
    });
    // The list owns the store before stop() is called, so the raw pointer stays good even if
    // stopped is emitted from within stop(); the removal is queued and comes later.
    m_retiredFleetStores.push_back(std::move(store));
    retired->stop();
}

// Members go in reverse order of declaration: the fleet stores and m_jobs before the station, and
// the station before the settings, console and state it was made with.
WindowSession::~WindowSession() = default;

void WindowSession::cancelAll()
{
    cancelDetection();
    cancelUpload();
    cancelCoreInstallation();
    cancelToolInstallation();
}

// Job and check are replaced together, so a call without a check also drops the previous job's
// passphrase. The signal goes out last, after the counts have been restarted.
void WindowSession::openOperatorJob(const std::optional<OperatorJobSummary>& job, PassphraseCheck check)
{
    m_operatorJob = job;
    m_passphraseCheck = std::move(check);
    m_operatorCounts.restart();
    Q_EMIT operatorJobChanged();
}

void WindowSession::showJobInOperatorView()
{
    const std::optional<ProductionJob>& job = m_jobs.job();
    const bool opened = m_jobs.jobPath() != m_operatorJobPath;
    m_operatorJobPath = m_jobs.jobPath();
    if (!job) {
        openOperatorJob(std::nullopt);
        return;
    }
    // Stays empty for a job without a passphrase, which is how leaveOperatorView() knows not to
    // ask.
    PassphraseCheck check;
    // Only the hash is kept; a check costs tens of milliseconds, paid once per try to leave the view.
    if (!job->passphraseHash.isEmpty())
        check = [hash = job->passphraseHash](const QString& given) { return EngineerPassphrase::matches(hash, given); };
    // The counts are the job's since it was opened: saving it under another name goes on counting.
    if (opened) {
        openOperatorJob(OperatorJobSummary{job->name, QFileInfo(job->imagePath).fileName(), job->imageSha256},
                        std::move(check));
        if (job->startInOperatorView || m_jobs.jobPath() == m_resumeInOperatorView)
            enterOperatorView();
        m_resumeInOperatorView.clear();
    } else {
        m_operatorJob = OperatorJobSummary{job->name, QFileInfo(job->imagePath).fileName(), job->imageSha256};
        m_passphraseCheck = std::move(check);
        Q_EMIT operatorJobChanged();
    }
}

void WindowSession::openJobAtLaunch(const QString& jobPath)
{
    if (!jobPath.isEmpty()) {
        m_jobs.openJobFile(jobPath);
        return;
    }
    // Set before the file is opened, because the job is read in the background and
    // showJobInOperatorView() compares its path with this one when jobChanged arrives.
    m_resumeInOperatorView = m_settings.operatorViewJob();
    if (!m_resumeInOperatorView.isEmpty())
        m_jobs.openJobFile(m_resumeInOperatorView);
}

void WindowSession::rememberOperatorView()
{
    // Both the view and an open job are needed; in any other case an empty path is written over
    // the earlier one, so that the next launch resumes nothing.
    m_settings.setOperatorViewJob(m_state.operatorView() && m_jobs.job() ? m_jobs.jobPath() : QString());
}

QString WindowSession::wrongPassphraseText()
{
    return tr("The passphrase is not right; the operator view stays.");
}

void WindowSession::leaveOperatorView()
{
    if (!m_state.operatorView())
        return;
    if (m_passphraseCheck) {
        // No value means the question was cancelled; an empty passphrase is still an answer and
        // goes to the check.
        const std::optional<QString> given = m_askPassphrase();
        if (!given)
            return;
        // What was typed is only ever handed to the check: never logged, kept or shown.
        if (!m_passphraseCheck(*given)) {
            m_console.appendToConsole(wrongPassphraseText());
            raiseError(wrongPassphraseText());
            return;
        }
    }
    m_state.setOperatorView(false);
}

// The cue handler in the constructor reads m_operatorSounds at each cue, so a change counts from
// the next one. Setting the value it already has writes nothing and sends no signal.
void WindowSession::setOperatorSounds(bool on)
{
    if (m_operatorSounds == on)
        return;
    m_operatorSounds = on;
    m_settings.setOperatorSounds(on);
    Q_EMIT operatorSoundsChanged();
}

void WindowSession::nameSlot(const SlotNaming& naming)
{
    if (!naming.canName())
        return;
    if (const std::optional<QString> name = m_askSlotName(naming))
        m_station.nameSlot(naming.slot, *name);
}
