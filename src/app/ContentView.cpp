/*
 * Shows one screen at a time and wires it to the session. Changes of three state flags lead to
 * showScreen, which works out the wanted screen, replaces the widget when it differs and starts or
 * stops the watching of boards. Requests from a screen go to the session or the station by signals
 * connected when that screen is made. m_shownJob decides which transcript the console shows and
 * which one copying and saving take.
 */
#include "app/ContentView.h"

#include "app/ReadyColumn.h"
#include "app/SlotMenus.h"
#include "app/WindowAlerts.h"
#include "ui/CheckingView.h"
#include "ui/ConsolePanel.h"
#include "ui/OperatorView.h"
#include "ui/ToolMissingScreen.h"
#include "ui/TranscriptClipboard.h"
#include "ui/UploadJobTable.h"
#include "ui/WorkflowPanel.h"

#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The order settles overlaps: a running check hides the other flags, and the operator view appears
// only once the tool is installed.
ContentView::Screen screenFor(const WindowState& state)
{
    if (state.isCheckingInstallation())
        return ContentView::Screen::Checking;
    if (!state.arduinoCliInstalled())
        return ContentView::Screen::ToolMissing;
    return state.operatorView() ? ContentView::Screen::Operator : ContentView::Screen::Ready;
}

} // namespace

ContentView::ContentView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_session(std::move(dependencies), this)
{
    // m_screen starts as Checking, so the first screen is built without asking the flags. Boards
    // are not watched until showScreen enters the ready or operator screen.
    m_column = new QVBoxLayout(this);
    // No heading: the title bar already names the program, and the room goes to the screen.
    m_screenWidget = makeScreen(m_screen);
    m_column->addWidget(m_screenWidget, 1);
    for (const auto signal : {&WindowState::isCheckingInstallationChanged,
                              &WindowState::arduinoCliInstalledChanged, &WindowState::operatorViewChanged})
        connect(&state(), signal, this, &ContentView::showScreen);
    WindowAlerts::attach(m_session, *this);

    // The console goes back to the window's own transcript when the job it shows is removed. With
    // no job shown the pointer is null and the removed jobs do not match it.
    connect(&station().jobs(), &UploadJobList::jobsRemoved, this, [this](const QList<UploadJob*>& removed) {
        if (removed.contains(m_shownJob.data()))
            showTranscriptOf(nullptr);
    });

    // Escape stops whatever is busy, wherever the focus is in the window.
    auto* cancelShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelShortcut->setContext(Qt::WindowShortcut);
    connect(cancelShortcut, &QShortcut::activated, &m_session, &WindowSession::cancelAll);
}

ContentView::~ContentView() = default;

void ContentView::copyConsoleToClipboard()
{
    copyTranscriptToClipboard(shownTranscript());
}

void ContentView::saveTranscript()
{
    m_session.fileActions().saveTranscript(shownTranscript());
}

void ContentView::showTranscriptOf(const UploadJob* job)
{
    // Remembered before the early return, so copying and saving follow the choice even when no
    // console exists.
    m_shownJob = job;
    if (!m_readyColumn)
        return;
    if (job)
        m_readyColumn->console().showTranscriptOf(
            job->transcript(), tr("Console Output: %1").arg(job->board().board.port), false);
    else
        m_readyColumn->console().showTranscriptOf(state(), tr("Console Output"), true);
}

const QString& ContentView::shownTranscript() const
{
    // The QPointer turns null when the job is deleted, and the window's own transcript then takes
    // over.
    return m_shownJob ? m_shownJob->transcript().consoleOutput() : state().consoleOutput();
}

void ContentView::showScreen()
{
    const Screen wanted = screenFor(state());
    // Several flags can change without changing the screen. If the tool is found while a check
    // still runs, Checking stays; the switch comes when the check ends. Rebuilding here would
    // throw away what the operator has selected.
    if (wanted == m_screen)
        return;
    m_screen = wanted;
    // Each screen is made afresh when it is entered. The old one may be inside one of its own
    // signal handlers right now, so it is only detached here and deleted once control returns.
    QWidget* old = m_screenWidget;
    m_column->removeWidget(old);
    old->hide();
    old->setParent(nullptr);
    // Without a parent nothing else would free the old widget. Its deletion also clears
    // m_readyColumn or m_operatorView if they still point to it.
    old->deleteLater();
    m_screenWidget = makeScreen(m_screen);
    m_column->addWidget(m_screenWidget, 1);
    // Boards are followed as they come and go while the operator can choose them or sees them, and only
    // then.
    if (m_screen == Screen::Ready || m_screen == Screen::Operator)
        station().startWatching();
    else
        station().stopWatching();
}

QWidget* ContentView::makeScreen(Screen screen)
{
    switch (screen) {
    case Screen::Checking:
        return new CheckingView(this);
    case Screen::ToolMissing: {
        auto* toolMissing = new ToolMissingScreen(state(), this);
        connect(toolMissing, &ToolMissingScreen::installRequested, &m_session,
                &WindowSession::installArduinoCli);
        connect(toolMissing, &ToolMissingScreen::cancelRequested, &m_session,
                &WindowSession::cancelToolInstallation);
        connect(toolMissing, &ToolMissingScreen::checkRequested, &m_session,
                &WindowSession::checkArduinoCliInstallation);
        return toolMissing;
    }
    case Screen::Operator:
        return makeOperatorView();
    case Screen::Ready:
        break;
    }
    // Ready leaves the switch and is built here, which also gives the function a return value
    // after the switch.
    return makeReadyColumn();
}

QWidget* ContentView::makeReadyColumn()
{
    auto* ready = new ReadyColumn(state(), m_session.boards(), m_session.rows(), this);
    const WorkflowPanel& workflow = ready->workflow();
    WindowSession* const session = &m_session;
    connect(&workflow, &WorkflowPanel::browseRequested, session, &WindowSession::selectHexDirectory);
    connect(&workflow, &WorkflowPanel::detectRequested, session, &WindowSession::detectBoards);
    connect(&workflow, &WorkflowPanel::uploadRequested, session, &WindowSession::uploadFirmware);
    connect(&workflow, &WorkflowPanel::stationModeRequested, &station(), &Station::setStationMode);
    connect(&workflow, &WorkflowPanel::cancelDetectionRequested, session, &WindowSession::cancelDetection);
    // The one cancel request covers both the upload and a core installation.
    connect(&workflow, &WorkflowPanel::cancelUploadRequested, session, [session] {
        session->cancelUpload();
        session->cancelCoreInstallation();
    });
    connect(&workflow, &WorkflowPanel::boardMenuRequested, this, [this](const QUuid& id, const QPoint& at) {
        // The panel passes only an id, and the station may no longer know that board; then no menu
        // opens.
        if (const std::optional<WatchedBoard> board = station().board(id))
            SlotMenus::popUpFor(m_session, *this, board->identity, at);
    });
    connect(&ready->jobTable(), &UploadJobTable::selectedJobChanged, this, &ContentView::showTranscriptOf);
    connect(&ready->jobTable(), &UploadJobTable::jobMenuRequested, this,
            [this](const UploadJob* job, const QPoint& at) {
                // The job carries its board's identity, so this menu needs no lookup at the
                // station.
                SlotMenus::popUpFor(m_session, *this, job->board().identity, at);
            });
    connect(&ready->console(), &ConsolePanel::copyRequested, this, &ContentView::copyConsoleToClipboard);
    connect(&ready->console(), &ConsolePanel::saveRequested, this, &ContentView::saveTranscript);
    m_readyColumn = ready;
    // A new column replaces the old console, so the earlier choice of job is dropped and copying
    // takes the window's transcript.
    m_shownJob = nullptr;
    return ready;
}

QWidget* ContentView::makeOperatorView()
{
    auto* view = new OperatorView(state(), m_session.tiles(), m_session.operatorCounts(), this);
    view->setJob(m_session.operatorJob());
    // The view is the context object, so the connection ends with it and the captured pointer is
    // not used after its deletion. setJob above supplies the job that was set before the view
    // existed.
    connect(&m_session, &WindowSession::operatorJobChanged, view,
            [this, view] { view->setJob(m_session.operatorJob()); });
    connect(view, &OperatorView::stationModeRequested, &station(), &Station::setStationMode);
    // The console is not shown: the window's own transcript is the one saved and copied.
    m_readyColumn = nullptr;
    m_shownJob = nullptr;
    m_operatorView = view;
    return view;
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored, and start no check. A show by the program does, and that check leads away from the
    // first screen.
    if (!event->spontaneous())
        m_session.checkArduinoCliInstallation();
}
