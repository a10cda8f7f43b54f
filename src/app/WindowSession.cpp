#include "app/WindowSession.h"

#include "app/FirmwareStatus.h"
#include "app/InstallerStatus.h"
#include "app/RememberedOptions.h"
#include "app/StationStatus.h"
#include "app/SystemFolderChooser.h"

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
    options.recordFolder = dependencies.uploadRecordFolder.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                               : dependencies.uploadRecordFolder;
    return RememberedOptions::read(settings, options);
}

Station::Dependencies stationDependencies(const WindowSession::Dependencies& dependencies,
                                          const StationSettings& settings)
{
    return {.portSystem = dependencies.portSystem,
            .firstListingSettling =
                dependencies.firstListingSettling.value_or(std::chrono::milliseconds(1500)),
            .sysRoot = dependencies.sysRoot.isEmpty() ? QStringLiteral("/sys") : dependencies.sysRoot,
            .tickedBoards = settings.tickedBoards(),
            .tally = settings.stationTally()};
}

} // namespace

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
                    dependencies.saveFileChooser ? std::move(dependencies.saveFileChooser)
                                                 : systemSaveFileChooser(dialogWindow),
                    dependencies.urlOpener ? std::move(dependencies.urlOpener) : systemUrlOpener())
    , m_askSlotName(dependencies.slotNameAsker ? std::move(dependencies.slotNameAsker)
                                               : systemSlotNameAsker(dialogWindow))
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
    const auto labelSlots = [this] {
        m_rows.setSlotLabel(
            [this](const BoardIdentity& identity) { return m_station.slotNames().slotLabel(identity); });
    };
    labelSlots();
    connect(&m_station, &Station::slotNamesChanged, this, labelSlots);
    m_rows.setWaitingText([this](const UploadJob& job) { return m_station.waitingText(job); });
    connect(&m_station, &Station::waitingChanged, &m_rows, &UploadJobTableModel::waitingChanged);
    followFleetStore(m_station.options().fleetStore);
    connect(&m_station, &Station::optionsChanged, this,
            [this](const StationOptions& options) { followFleetStore(options.fleetStore); });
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

void WindowSession::followFleetStore(const std::optional<FleetStoreSettings>& settings)
{
    if (m_fleetStore && settings && m_fleetStore->settings() == *settings)
        return;
    m_fleetStore.reset();
    m_state.setFleetStoreLine(QString());
    if (!settings)
        return;
    m_fleetStore = std::make_unique<FleetStore>(*settings, m_station.recorder().filePath(),
                                                m_station.recorder().stationName());
    // The sender's state is the line; a problem that retrying will not mend is one alert, not one a try.
    connect(m_fleetStore.get(), &FleetStore::stateChanged, this,
            [this](const FleetSendState& state) { m_state.setFleetStoreLine(FleetStore::statusLine(state)); });
    connect(m_fleetStore.get(), &FleetStore::alert, this, &WindowSession::raiseError);
    m_state.setFleetStoreLine(tr("Fleet store: connecting to %1").arg(settings->connection));
}

WindowSession::~WindowSession() = default;

void WindowSession::cancelAll()
{
    cancelDetection();
    cancelUpload();
    cancelCoreInstallation();
    cancelToolInstallation();
}

void WindowSession::nameSlot(const SlotNaming& naming)
{
    if (!naming.canName())
        return;
    if (const std::optional<QString> name = m_askSlotName(naming))
        m_station.nameSlot(naming.slot, *name);
}
