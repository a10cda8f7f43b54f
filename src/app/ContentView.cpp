#include "app/ContentView.h"

#include "app/SystemFolderChooser.h"

#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

ContentView::ContentView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_console(m_state)
    , m_toolRunner(m_console)
    , m_shellRunner(m_console)
    , m_boardDetection(m_state, m_console, m_toolRunner)
    , m_firmwareUpload(m_state, m_console, m_toolRunner)
    , m_firmwareFolder(m_state,
                       dependencies.folderChooser ? std::move(dependencies.folderChooser)
                                                  : systemFolderChooser(this))
    , m_toolInstaller(m_state, m_console, m_shellRunner, std::move(dependencies.installerSettings))
    , m_coreInstaller(m_state, m_console, m_shellRunner)
{
    auto* column = new QVBoxLayout(this);
    auto* heading = new QLabel(tr("Vantrel Firmware Uploader"), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.6);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    column->addStretch();
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        checkArduinoCliInstallation();
}
