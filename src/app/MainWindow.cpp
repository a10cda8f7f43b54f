#include "app/MainWindow.h"

#include "app/AboutDialog.h"
#include "app/FleetReportWindow.h"
#include "app/SlotMenus.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

MainWindow::MainWindow(ContentView::Dependencies dependencies, QWidget* parent)
    : QMainWindow(parent)
    , m_contentView(new ContentView(std::move(dependencies), this))
{
    setWindowTitle(tr("Vantrel Firmware Uploader"));
    setCentralWidget(m_contentView);
    setMinimumSize(600, 600);
    WindowSession& session = m_contentView->session();
    const QByteArray geometry = session.settings().windowGeometry();
    if (geometry.isEmpty() || !restoreGeometry(geometry)) {
        QSize size = defaultSize();
        if (const QScreen* shown = screen()) {
            // Leaves room for the window's frame and title bar.
            size = size.boundedTo(shown->availableGeometry().size() - QSize(0, 40));
        }
        resize(size.expandedTo(minimumSize()));
    }

    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* save = file->addAction(tr("Save Transcript..."), m_contentView, &ContentView::saveTranscript);
    save->setShortcut(QKeySequence::Save);
    QAction* record = file->addAction(tr("Open Upload Record"), &session, &WindowSession::openUploadRecord);
    record->setToolTip(tr("Show the folder of uploads.jsonl, the record of every upload"));
    file->addAction(tr("Export Upload Record..."), &session, &WindowSession::exportUploadRecord);
    QAction* fleetReport = file->addAction(tr("Fleet Report..."), this, [this] {
        WindowSession& session = m_contentView->session();
        if (!session.fleetStore())
            return;
        if (m_fleetReport)
            m_fleetReport->close();
        auto* report = new FleetReportWindow(
            session.fleetStore()->settings().connection,
            [&session](const QByteArray& csv) { session.fileActions().exportFleetReport(csv); }, this);
        report->setAttribute(Qt::WA_DeleteOnClose);
        m_fleetReport = report;
        report->show();
    });
    fleetReport->setToolTip(tr("Uploads, passes, failures and yield per station, image and day, from the fleet "
                               "store (Station > Fleet Store...)"));
    const auto offerReport = [fleetReport, &session] { fleetReport->setEnabled(session.fleetStore() != nullptr); };
    offerReport();
    connect(&session.station(), &Station::optionsChanged, fleetReport, offerReport);
    file->addSeparator();
    QAction* quit = file->addAction(tr("Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(&session, &WindowSession::arduinoCliVersionRead, this, &MainWindow::setArduinoCliVersion);
    for (const auto signal :
         {&WindowState::arduinoCliInstalledChanged, &WindowState::isCheckingInstallationChanged})
        connect(&m_contentView->state(), signal, this, &MainWindow::showToolVersion);

    addStationMenu();

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* about = help->addAction(tr("About Vantrel Firmware Uploader"), this, &MainWindow::showAbout);
    // On macOS the entry moves to the application menu, where people look for it.
    about->setMenuRole(QAction::AboutRole);
}

void MainWindow::addStationMenu()
{
    WindowSession& session = m_contentView->session();
    Station& station = session.station();
    QMenu* menu = menuBar()->addMenu(tr("&Station"));
    QAction* useChanged =
        menu->addAction(tr("Use the changed image"), &session, &WindowSession::useChangedImage);
    // A change that fails its check is never taken: the entry stays unavailable and says why.
    menu->setToolTipsVisible(true);
    const auto showUseChanged = [useChanged, &station] {
        const QString refusal = station.changedImageRefusal();
        useChanged->setEnabled(station.imageChanged() && refusal.isEmpty());
        const QString why =
            refusal.isEmpty() ? QString() : tr("The changed image cannot be uploaded: %1").arg(refusal);
        useChanged->setToolTip(why);
        useChanged->setStatusTip(why);
    };
    showUseChanged();
    for (const auto signal : {&Station::imageChangedOnDisk, &Station::imageChangeAccepted})
        connect(&station, signal, useChanged, showUseChanged);

    QMenu* retries = menu->addMenu(tr("Retry a Failed Upload"));
    auto* choices = new QActionGroup(retries);
    for (int count = 0; count <= StationOptions::maxRetries; ++count) {
        QAction* choice =
            retries->addAction(count == 0 ? tr("Never") : tr("Up to %n time(s)", nullptr, count));
        choice->setCheckable(true);
        choice->setChecked(count == station.uploadRetries());
        choices->addAction(choice);
        connect(choice, &QAction::triggered, this, [&station, count] { station.setUploadRetries(count); });
    }
    // The boards plugged in come and go: the list is made when the menu opens.
    QMenu* slotNames = menu->addMenu(tr("Name a Slot"));
    connect(slotNames, &QMenu::aboutToShow, this,
            [slotNames, &session] { SlotMenus::fillStationMenu(*slotNames, session); });
    SlotMenus::fillStationMenu(*slotNames, session);
    menu->addSeparator();
    menu->addAction(tr("Fleet Store..."), &session, &WindowSession::configureFleetStore);
    menu->addSeparator();
    QAction* resetCounts = menu->addAction(tr("Reset Counts"), &station, &Station::resetStationCounts);
    resetCounts->setToolTip(tr("Start station mode's tally of done and failed uploads again from nothing"));
}

void MainWindow::setArduinoCliVersion(const std::optional<QString>& version)
{
    m_arduinoCliVersion = version;
    showToolVersion();
}

ToolVersion::Presence MainWindow::toolPresence() const
{
    const WindowState& state = m_contentView->state();
    if (state.isCheckingInstallation())
        return ToolVersion::Presence::Unknown;
    return state.arduinoCliInstalled() ? ToolVersion::Presence::Installed : ToolVersion::Presence::Missing;
}

void MainWindow::showToolVersion()
{
    if (m_about)
        AboutDialog::update(*m_about, m_arduinoCliVersion, toolPresence());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing mid-upload asks first; once asked, the window closes when the last upload has ended and
    // been recorded, so that no upload ends unrecorded and no tool outlives the window.
    if (m_contentView->session().station().isUploading()) {
        event->ignore();
        if (!m_ending)
            askBeforeClosing();
        return;
    }
    if (m_closeQuestion)
        m_closeQuestion->close();
    StationSettings& settings = m_contentView->session().settings();
    settings.setWindowGeometry(saveGeometry());
    settings.sync();
    QMainWindow::closeEvent(event);
}

void MainWindow::comeForward()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    // Where the desktop refuses to hand over the focus, the window at least asks for attention.
    QApplication::alert(this);
}

void MainWindow::askBeforeClosing()
{
    if (m_closeQuestion) {
        m_closeQuestion->raise();
        return;
    }
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(tr("Uploads are running"));
    box->setText(tr("Uploads are running"));
    box->setInformativeText(tr("Quitting now cancels them; each is recorded as cancelled, and its board "
                               "needs flashing again."));
    QPushButton* quit = box->addButton(tr("Cancel Uploads and Quit"), QMessageBox::DestructiveRole);
    QPushButton* keep = box->addButton(tr("Keep Uploading"), QMessageBox::RejectRole);
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    connect(box, &QMessageBox::finished, this, [this, box, quit] {
        if (box->clickedButton() == quit)
            endWithoutAsking();
    });
    m_closeQuestion = box;
    box->open();
}

void MainWindow::endWithoutAsking()
{
    if (m_closeQuestion)
        m_closeQuestion->close();
    WindowSession& session = m_contentView->session();
    if (!m_ending) {
        m_ending = true;
        connect(&session.station(), &Station::uploadingChanged, this, [this] {
            if (!m_contentView->session().station().isUploading())
                close();
        });
    }
    // No board plugged in from now on starts an upload the window would have to wait for.
    session.station().stopWatching();
    session.cancelAll();
    // Closed from the event loop: a caller in the middle of a signal's handling is not cut short.
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void MainWindow::showAbout()
{
    // A box just closed is hidden but not yet deleted: that one is not reused.
    if (m_about && m_about->isVisible()) {
        m_about->raise();
        m_about->activateWindow();
        return;
    }
    m_about = AboutDialog::open(*this, m_arduinoCliVersion, toolPresence());
}
