#include "app/VantrelFirmwareUploaderApp.h"

#include "app/ApplicationIdentity.h"
#include "app/MainWindow.h"

VantrelFirmwareUploaderApp::VantrelFirmwareUploaderApp(int& argc, char** argv)
    : m_application(argc, argv)
{
    ApplicationIdentity::apply();
}

int VantrelFirmwareUploaderApp::run()
{
    MainWindow window;
    window.show();
    return QApplication::exec();
}
