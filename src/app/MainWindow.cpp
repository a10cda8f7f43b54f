#include "app/MainWindow.h"

MainWindow::MainWindow(ContentView::Dependencies dependencies, QWidget* parent)
    : QMainWindow(parent)
    , m_contentView(new ContentView(std::move(dependencies), this))
{
    setWindowTitle(tr("Vantrel Firmware Uploader"));
    setCentralWidget(m_contentView);
    setMinimumSize(600, 600);
}
