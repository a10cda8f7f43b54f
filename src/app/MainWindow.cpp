#include "app/MainWindow.h"

#include "app/AboutDialog.h"
#include "app/BootCheckDialog.h"
#include "app/FleetReportWindow.h"
#include "app/SerialNumbersDialog.h"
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
    addJobEntries(*file);
    file->addSeparator();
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
    connect(&session, &WindowSession::fleetStoreChanged, fleetReport, offerReport);
    file->addSeparator();
    QAction* quit = file->addAction(tr("Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(&session, &WindowSession::arduinoCliVersionRead, this, &MainWindow::setArduinoCliVersion);
    for (const auto signal :
         {&WindowState::arduinoCliInstalledChanged, &WindowState::isCheckingInstallationChanged})
        connect(&m_contentView->state(), signal, this, &MainWindow::showToolVersion);

    addViewMenu();
    addStationMenu();

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* about = help->addAction(tr("About Vantrel Firmware Uploader"), this, &MainWindow::showAbout);
    // On macOS the entry moves to the application menu, where people look for it.
    about->setMenuRole(QAction::AboutRole);
}

void MainWindow::enterOperatorView()
{
    m_contentView->session().enterOperatorView();
}

void MainWindow::addViewMenu()
{
    WindowSession& session = m_contentView->session();
    const WindowState& state = m_contentView->state();
    QMenu* menu = menuBar()->addMenu(tr("&View"));
    QAction* operatorView = menu->addAction(tr("Operator View"));
    operatorView->setCheckable(true);
    operatorView->setToolTip(tr("A station screen read from across the bench; leaving it may ask for the "
                                "engineer's passphrase"));
    // The tick follows the view, not the click: leaving may be refused.
    const auto showOperatorView = [operatorView, &state] { operatorView->setChecked(state.operatorView()); };
    showOperatorView();
    connect(&state, &WindowState::operatorViewChanged, operatorView, showOperatorView);
    connect(operatorView, &QAction::triggered, this, [&session, showOperatorView](bool on) {
        if (on)
            session.enterOperatorView();
        else
            session.leaveOperatorView();
        showOperatorView();
    });
    QAction* sounds = menu->addAction(tr("Sounds"));
    sounds->setCheckable(true);
    sounds->setChecked(session.operatorSounds());
    sounds->setToolTip(tr("A short sound for each pass and each failure on the operator view"));
    connect(sounds, &QAction::toggled, &session, &WindowSession::setOperatorSounds);
    connect(&session, &WindowSession::operatorSoundsChanged, sounds,
            [sounds, &session] { sounds->setChecked(session.operatorSounds()); });
}

void MainWindow::addStationMenu()
{
    WindowSession& session = m_contentView->session();
    Station& station = session.station();
    const WindowState& state = m_contentView->state();
    QMenu* menu = menuBar()->addMenu(tr("&Station"));
    QAction* useChanged =
        menu->addAction(tr("Use the changed image"), &session, &WindowSession::useChangedImage);
    // A change that fails its check is never taken: the entry stays unavailable and says why.
    menu->setToolTipsVisible(true);
    const auto showUseChanged = [useChanged, &station, &state] {
        const QString refusal = station.changedImageRefusal();
        useChanged->setEnabled(station.imageChanged() && refusal.isEmpty() && !state.operatorView());
        const QString why =
            refusal.isEmpty() ? QString() : tr("The changed image cannot be uploaded: %1").arg(refusal);
        useChanged->setToolTip(why);
        useChanged->setStatusTip(why);
    };
    showUseChanged();
    for (const auto signal : {&Station::imageChangedOnDisk, &Station::imageChangeAccepted})
        connect(&station, signal, useChanged, showUseChanged);
    connect(&state, &WindowState::operatorViewChanged, useChanged, showUseChanged);

    QMenu* retries = menu->addMenu(tr("Retry a Failed Upload"));
    retries->setToolTipsVisible(true);
    auto* choices = new QActionGroup(retries);
    for (int count = 0; count <= StationOptions::maxRetries; ++count) {
        QAction* choice =
            retries->addAction(count == 0 ? tr("Never") : tr("Up to %n time(s)", nullptr, count));
        choice->setCheckable(true);
        choices->addAction(choice);
        connect(choice, &QAction::triggered, this, [&station, count] { station.setUploadRetries(count); });
    }
    // A job sets the retries: they are shown, and cannot be changed here while it is open.
    const auto showRetries = [choices, &station] {
        const QList<QAction*> entries = choices->actions();
        // Without the job's name: a tooltip takes a name that looks like markup for markup.
        const QString why = station.options().job ? tr("Set by the open production job") : QString();
        for (qsizetype count = 0; count < entries.size(); ++count) {
            entries[count]->setChecked(count == station.uploadRetries());
            entries[count]->setEnabled(why.isEmpty());
            entries[count]->setToolTip(why);
        }
    };
    showRetries();
    connect(&session.jobs(), &WindowJobs::jobChanged, this, showRetries);
    QAction* bootCheck = menu->addAction(tr("Boot Check..."), this, &MainWindow::showBootCheck);
    QAction* serialNumbers = menu->addAction(tr("Serial Numbers..."), this, &MainWindow::showSerialNumbers);
    // The boards plugged in come and go: the list is made when the menu opens.
    QMenu* slotNames = menu->addMenu(tr("Name a Slot"));
    connect(slotNames, &QMenu::aboutToShow, this,
            [slotNames, &session] { SlotMenus::fillStationMenu(*slotNames, session); });
    SlotMenus::fillStationMenu(*slotNames, session);
    menu->addSeparator();
    QAction* fleetStore = menu->addAction(tr("Fleet Store..."), &session, &WindowSession::configureFleetStore);
    menu->addSeparator();
    QAction* resetCounts = menu->addAction(tr("Reset Counts"), &station, &Station::resetStationCounts);
    resetCounts->setToolTip(tr("Start station mode's tally of done and failed uploads again from nothing"));

    // The operator view runs the job as it is: none of the station's settings can be changed from it. A
    // job's boot check, serial numbers and fleet store are the job's, as its retries are.
    for (QAction* setting : {retries->menuAction(), bootCheck, serialNumbers, slotNames->menuAction(),
                             resetCounts, fleetStore}) {
        const bool jobsOwn = setting == bootCheck || setting == serialNumbers || setting == fleetStore;
        const auto follow = [setting, jobsOwn, &state, &station] {
            const bool byJob = jobsOwn && station.options().job;
            setting->setEnabled(!byJob && !state.operatorView());
            if (jobsOwn)
                setting->setToolTip(byJob ? tr("Set by the open production job") : QString());
        };
        follow();
        connect(&state, &WindowState::operatorViewChanged, setting, follow);
        connect(&session.jobs(), &WindowJobs::jobChanged, setting, follow);
    }
}

void MainWindow::showBootCheck()
{
    WindowSession& session = m_contentView->session();
    // Window-modal and never waited for: the uploads and the console go on while it is open.
    auto* dialog =
        new BootCheckDialog(session.station().bootCheck(), session.settings().bootCheckFields(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [dialog, &session] {
        // The dialog refused what the station would refuse: nothing is left to say here.
        session.station().setBootCheck(dialog->chosen());
    });
    dialog->open();
}

void MainWindow::showSerialNumbers()
{
    WindowSession& session = m_contentView->session();
    Station& station = session.station();
    // Window-modal and never waited for: the uploads and the console go on while it is open. The station
    // takes the choice as OK is pressed, so that what it refuses is shown in the dialog that made it.
    auto* dialog = new SerialNumbersDialog(
        station.serialNumbers(), session.settings().serialNumberFields(), station.options().recordFolder,
        [&station](const std::optional<SerialNumberScheme>& scheme) {
            return station.setSerialNumbers(scheme);
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void MainWindow::addJobEntries(QMenu& file)
{
    WindowJobs& jobs = m_contentView->session().jobs();
    file.setToolTipsVisible(true);
    QAction* newJob =
        file.addAction(tr("New Job from Current Settings..."), &jobs, &WindowJobs::newJobFromCurrentSettings);
    newJob->setToolTip(
        tr("Save the chosen image (by its SHA-256) and the station's retries, time limits, slot names, "
           "serial numbers, boot check and fleet store as a production job"));
    QAction* open = file.addAction(tr("Open Job..."), &jobs, &WindowJobs::openJob);
    open->setShortcut(QKeySequence::Open);
    QMenu* recent = file.addMenu(tr("Open Recent Job"));
    recent->setToolTipsVisible(true);
    recent->setObjectName(QStringLiteral("recentJobs"));
    // Whether each file is still there is looked at in the background as the menu opens; the entries
    // follow when it is known.
    connect(recent, &QMenu::aboutToShow, &jobs, &WindowJobs::checkRecentJobs);
    connect(&jobs, &WindowJobs::recentJobsChanged, this, [this, recent] { fillRecentJobs(*recent); });
    fillRecentJobs(*recent);
    jobs.checkRecentJobs();
    QAction* saveAs = file.addAction(tr("Save Job As..."), &jobs, &WindowJobs::saveJobAs);
    QAction* close = file.addAction(tr("Close Job"), &jobs, &WindowJobs::closeJob);
    const WindowState& state = m_contentView->state();
    // The operator view runs the job as it is: no job is made, opened, saved or closed from it.
    const auto showEntries = [&jobs, &state, newJob, open, recent, saveAs, close] {
        const bool idle = !jobs.isBusy() && !state.operatorView();
        for (QAction* entry : {newJob, open, recent->menuAction()})
            entry->setEnabled(idle);
        saveAs->setEnabled(idle && jobs.job().has_value());
        close->setEnabled(idle && jobs.job().has_value());
    };
    showEntries();
    connect(&state, &WindowState::operatorViewChanged, this, showEntries);
    connect(&jobs, &WindowJobs::busyChanged, this, showEntries);
    connect(&jobs, &WindowJobs::jobChanged, this, showEntries);
    connect(&jobs, &WindowJobs::jobChanged, this, &MainWindow::showJob);
}

void MainWindow::fillRecentJobs(QMenu& menu)
{
    menu.clear();
    WindowJobs& jobs = m_contentView->session().jobs();
    const QStringList paths = jobs.recentJobs();
    for (const QString& path : paths) {
        // The path in full: two jobs of one name in different folders are told apart.
        // An "&" in a folder's name is shown, not taken for a shortcut's mark.
        QAction* entry = menu.addAction(QString(path).replace(u'&', QStringLiteral("&&")));
        if (!jobs.recentJobIsThere(path)) {
            entry->setEnabled(false);
            entry->setToolTip(tr("This job file is no longer there"));
            continue;
        }
        connect(entry, &QAction::triggered, &jobs, [&jobs, path] { jobs.openJobFile(path); });
    }
    if (paths.isEmpty())
        menu.addAction(tr("No Job Opened Yet"))->setEnabled(false);
}

void MainWindow::showJob()
{
    const std::optional<ProductionJob>& job = m_contentView->session().jobs().job();
    setWindowTitle(job ? tr("Vantrel Firmware Uploader - Job \"%1\"").arg(job->name)
                       : tr("Vantrel Firmware Uploader"));
}

void MainWindow::setArduinoCliVersion(const std::optional<QString>& version)
{
    // Kept even when no About box is open, so that one opened later shows it.
    m_arduinoCliVersion = version;
    showToolVersion();
}

ToolVersion::Presence MainWindow::toolPresence() const
{
    const WindowState& state = m_contentView->state();
    // While a check runs the installed flag is not consulted, so the box says neither installed
    // nor missing.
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
    m_contentView->session().rememberOperatorView();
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
