#include "app/MainWindow.h"

#include "app/AboutDialog.h"

#include <QMenuBar>
#include <QMessageBox>

MainWindow::MainWindow(ContentView::Dependencies dependencies, QWidget* parent)
    : QMainWindow(parent)
    , m_contentView(new ContentView(std::move(dependencies), this))
{
    setWindowTitle(tr("Vantrel Firmware Uploader"));
    setCentralWidget(m_contentView);
    setMinimumSize(600, 600);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* about = help->addAction(tr("About Vantrel Firmware Uploader"), this, &MainWindow::showAbout);
    // On macOS the entry moves to the application menu, where people look for it.
    about->setMenuRole(QAction::AboutRole);
}

void MainWindow::setArduinoCliVersion(const std::optional<QString>& version)
{
    m_arduinoCliVersion = version;
    if (m_about)
        AboutDialog::update(*m_about, m_arduinoCliVersion);
}

void MainWindow::showAbout()
{
    // A box just closed is hidden but not yet deleted: that one is not reused.
    if (m_about && m_about->isVisible()) {
        m_about->raise();
        m_about->activateWindow();
        return;
    }
    m_about = AboutDialog::open(*this, m_arduinoCliVersion);
}
