#include "app/ContentView.h"

#include "app/SystemFolderChooser.h"
#include "app/WindowAlerts.h"
#include "boards/PortSystem.h"
#include "ui/CheckingView.h"
#include "ui/ConsolePanel.h"
#include "ui/ToolMissingScreen.h"
#include "ui/WorkflowPanel.h"

#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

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
    , m_firmwareUpload(m_state, m_console, dependencies.timeLimits.upload,
                       dependencies.portSystem ? dependencies.portSystem : PortSystem::sharedHost())
    , m_firmwareFolder(m_state, dependencies.folderChooser ? std::move(dependencies.folderChooser)
                                                           : systemFolderChooser(this))
    , m_toolInstaller(m_state, m_console, m_shellLauncher, std::move(dependencies.installerSettings),
                      dependencies.timeLimits.toolInstallation)
    , m_coreInstaller(m_state, m_console, m_shellLauncher, dependencies.timeLimits.coreInstallation)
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
    connect(console, &ConsolePanel::copyRequested, this, &ContentView::copyConsoleToClipboard);

    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(20);
    layout->addWidget(workflow);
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
