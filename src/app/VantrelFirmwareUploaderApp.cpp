#include "app/VantrelFirmwareUploaderApp.h"

#include "app/MainWindow.h"

VantrelFirmwareUploaderApp::VantrelFirmwareUploaderApp(int& argc, char** argv)
    : m_application(argc, argv)
{
    QApplication::setApplicationName(QStringLiteral("Vantrel Firmware Uploader"));
}

int VantrelFirmwareUploaderApp::run()
{
    MainWindow window;
    window.show();
    return QApplication::exec();
}
