#include "app/ContentView.h"

#include "app/InstallerStatus.h"
#include "app/ReadyColumn.h"
#include "app/RememberedOptions.h"
#include "app/SlotMenus.h"
#include "app/SystemFolderChooser.h"
#include "app/WindowAlerts.h"
#include "ui/CheckingView.h"
#include "ui/ConsolePanel.h"
#include "ui/ToolMissingScreen.h"
#include "ui/UploadJobTable.h"
#include "ui/WorkflowPanel.h"

#include <QLabel>
#include <QShortcut>
#include <QShowEvent>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

StationSettings settingsIn(const QString& file)
{
    if (file.isEmpty())
        return StationSettings();
    return StationSettings(file);
}

StationOptions stationOptions(const ContentView::Dependencies& dependencies, const StationSettings& settings)
{
    StationOptions options;
    options.timeLimits = dependencies.timeLimits;
    options.recordFolder = dependencies.uploadRecordFolder.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                               : dependencies.uploadRecordFolder;
    return RememberedOptions::read(settings, options);
}

Station::Dependencies stationDependencies(const ContentView::Dependencies& dependencies,
                                          const StationSettings& settings)
{
    return {.portSystem = dependencies.portSystem,
            .firstListingSettling =
                dependencies.firstListingSettling.value_or(std::chrono::milliseconds(1500)),
            .sysRoot = dependencies.sysRoot.isEmpty() ? QStringLiteral("/sys") : dependencies.sysRoot,
            .tickedBoards = settings.tickedBoards()};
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
    , m_firmwareFolder(dependencies.folderChooser ? std::move(dependencies.folderChooser)
                                                  : systemFolderChooser(this))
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
                                                 : systemSaveFileChooser(this),
                    dependencies.urlOpener ? std::move(dependencies.urlOpener) : systemUrlOpener())
    , m_askSlotName(dependencies.slotNameAsker ? std::move(dependencies.slotNameAsker)
                                               : systemSlotNameAsker(this))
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
    m_screenWidget = makeScreen(m_screen);
    m_column->addWidget(m_screenWidget, 1);
    for (const auto signal :
         {&WindowState::isCheckingInstallationChanged, &WindowState::arduinoCliInstalledChanged})
        connect(&m_state, signal, this, &ContentView::showScreen);
    WindowAlerts::attach(*this);
    RememberedOptions::keep(m_station, m_settings);

    // The folder and its images, as the folder reports them.
    connect(&m_firmwareFolder, &FirmwareFolder::folderChosen, this,
            [this](const QString& folder) { m_state.setHexDirectory(folder); });
    connect(&m_firmwareFolder, &FirmwareFolder::listed, this,
            [this](const QStringList& files, const std::optional<QString>& chosen) {
                m_state.setHexFiles(files);
                m_state.setSelectedHexFile(chosen);
            });
    connect(&m_firmwareFolder, &FirmwareFolder::failed, this, &ContentView::raiseError);
    connect(&m_rememberedFirmware, &RememberedFirmware::imageRestored, this,
            [this](const QString& image) { m_state.setSelectedHexFile(image); });
    connect(&m_state, &WindowState::selectedHexFileChanged, this,
            [this] { m_rememberedFirmware.imageChosen(m_state.selectedHexFile()); });

    // What the station says, the window shows.
    for (const auto signal : {&Station::boardsChanged, &Station::detectingChanged, &Station::uploadingChanged,
                              &Station::stationModeChanged, &Station::stationCountsChanged})
        connect(&m_station, signal, this, &ContentView::showStation);
    connect(&m_station, &Station::singleUploadChanged, this, &ContentView::showSingleUpload);
    connect(&m_station, &Station::alertsRaised, this, &ContentView::showAlerts);
    connect(&m_station, &Station::errorRaised, this, &ContentView::raiseError);
    connect(&m_fileActions, &WindowFileActions::failed, this, &ContentView::raiseError);
    InstallerStatus::attach(m_toolInstaller, m_coreInstaller, m_state, *this,
                            [this](const QString& message) { raiseError(message); });
    connect(&m_station, &Station::toolVersionRead, this, &ContentView::arduinoCliVersionRead);
    const auto labelSlots = [this] {
        m_rows.setSlotLabel(
            [this](const BoardIdentity& identity) { return m_station.slotNames().slotLabel(identity); });
    };
    labelSlots();
    connect(&m_station, &Station::slotNamesChanged, this, labelSlots);
    // The image summary shows the file as it is now, and since when.
    connect(&m_station, &Station::imageChangedOnDisk, this, [this] {
        const std::optional<ImageGuard::Fingerprint>& change = m_station.imageGuard().change();
        if (!change)
            return;
        HexImageReport report = change->report;
        const QString note = tr("changed on disk at %1")
                                 .arg(m_station.imageGuard().changedAt().toString(QStringLiteral("HH:mm")));
        report.warning = report.warning.isEmpty() ? note : note + QStringLiteral("; ") + report.warning;
        m_state.setSelectedImageReport(report);
    });
    connect(&m_station.jobs(), &UploadJobList::jobsRemoved, this, [this](const QList<UploadJob*>& removed) {
        if (removed.contains(m_shownJob.data()))
            showTranscriptOf(nullptr);
    });

    for (const auto signal :
         {&WindowState::showCoreInstallAlertChanged, &WindowState::showArchitectureErrorChanged,
          &WindowState::isInstallingCoreChanged})
        connect(&m_state, signal, this, [this] {
            m_station.setCoreWorkPending(m_state.showCoreInstallAlert() || m_state.showArchitectureError() ||
                                         m_state.isInstallingCore());
        });
    // The chosen image is read and checked as soon as it is chosen, so a bad one is refused
    // before anyone reaches for the upload button.
    connect(&m_state, &WindowState::selectedHexFileChanged, this, &ContentView::inspectSelectedImage);
    connect(&m_station, &Station::imageRead, this, [this](const HexImageReport& report) {
        m_state.setSelectedImageReport(report);
        m_state.setIsInspectingImage(false);
    });

    // Escape stops whatever is busy, wherever the focus is in the window.
    auto* cancelShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelShortcut->setContext(Qt::WindowShortcut);
    connect(cancelShortcut, &QShortcut::activated, this, &ContentView::cancelAll);
}

ContentView::~ContentView() = default;

void ContentView::showStation()
{
    m_state.setIsDetecting(m_station.isDetecting());
    m_state.setNoBoardFound(m_station.saysNoBoardFound());
    m_state.setRunningUploadCount(m_station.jobs().runningCount());
    m_state.setIsUploading(m_station.isUploading());
    m_state.setStationMode(m_station.stationMode());
    m_state.setStationCounts(m_station.stationDone(), m_station.stationFailed(),
                             m_station.stationModeState().imageCountsText());
}

void ContentView::showSingleUpload()
{
    const UploadJob* single = m_station.singleUpload();
    m_state.setUploadProgress(single ? single->progress() : UploadProgress{});
    m_state.setUploadStatus(single ? WindowState::UploadStatus{!single->hasEnded(), single->outcome()}
                                   : WindowState::UploadStatus{});
}

void ContentView::showAlerts(const AlertPolicy::Alerts& alerts)
{
    if (alerts.coreMissing)
        m_state.setShowCoreInstallAlert(true);
    if (alerts.architectureMismatch)
        m_state.setShowArchitectureError(true);
    if (alerts.error)
        raiseError(*alerts.error);
}

void ContentView::raiseError(const QString& message)
{
    m_state.raiseError(message);
}

void ContentView::useChangedImage()
{
    m_station.useChangedImage();
}

void ContentView::nameSlot(const SlotNaming& naming)
{
    if (!naming.canName())
        return;
    if (const std::optional<QString> name = m_askSlotName(naming))
        m_station.nameSlot(naming.slot, *name);
}

void ContentView::inspectSelectedImage()
{
    m_state.setSelectedImageReport(std::nullopt);
    const std::optional<QString>& image = m_state.selectedHexFile();
    // The station's guard reads the image once; imageRead() brings its check.
    m_state.setIsInspectingImage(image.has_value());
    m_station.setImage(image);
}

void ContentView::showTranscriptOf(const UploadJob* job)
{
    m_shownJob = job;
    if (!m_readyColumn)
        return;
    if (job)
        m_readyColumn->console().showTranscriptOf(
            job->transcript(), tr("Console Output: %1").arg(job->board().board.port), false);
    else
        m_readyColumn->console().showTranscriptOf(m_state, tr("Console Output"), true);
}

const QString& ContentView::shownTranscript() const
{
    return m_shownJob ? m_shownJob->transcript().consoleOutput() : m_state.consoleOutput();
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
    // Boards are followed as they come and go while the operator can choose them, and only then.
    if (m_screen == Screen::Ready)
        m_station.startWatching();
    else
        m_station.stopWatching();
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
        break;
    }
    auto* ready = new ReadyColumn(m_state, m_boards, m_rows, this);
    const WorkflowPanel& workflow = ready->workflow();
    connect(&workflow, &WorkflowPanel::browseRequested, this, &ContentView::selectHexDirectory);
    connect(&workflow, &WorkflowPanel::detectRequested, this, &ContentView::detectBoards);
    connect(&workflow, &WorkflowPanel::uploadRequested, this, &ContentView::uploadFirmware);
    connect(&workflow, &WorkflowPanel::stationModeRequested, &m_station, &Station::setStationMode);
    connect(&workflow, &WorkflowPanel::cancelDetectionRequested, this, &ContentView::cancelDetection);
    connect(&workflow, &WorkflowPanel::cancelUploadRequested, this, [this] {
        cancelUpload();
        cancelCoreInstallation();
    });
    connect(&workflow, &WorkflowPanel::boardMenuRequested, this, [this](const QUuid& id, const QPoint& at) {
        if (const std::optional<WatchedBoard> board = m_station.board(id))
            SlotMenus::popUpFor(*this, board->identity, at);
    });
    connect(&ready->jobTable(), &UploadJobTable::selectedJobChanged, this, &ContentView::showTranscriptOf);
    connect(&ready->jobTable(), &UploadJobTable::jobMenuRequested, this,
            [this](const UploadJob* job, const QPoint& at) {
                SlotMenus::popUpFor(*this, job->board().identity, at);
            });
    connect(&ready->console(), &ConsolePanel::copyRequested, this, &ContentView::copyConsoleToClipboard);
    connect(&ready->console(), &ConsolePanel::saveRequested, this, &ContentView::saveTranscript);
    m_readyColumn = ready;
    m_shownJob = nullptr;
    return ready;
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        checkArduinoCliInstallation();
}
