/*
 * Sets up the widget application with its identity and translations, then shows the window and
 * runs the event loop until it quits.
 */
#include "app/VantrelFirmwareUploaderApp.h"

#include "app/ApplicationIdentity.h"
#include "app/MainWindow.h"
#include "core/Translations.h"

VantrelFirmwareUploaderApp::VantrelFirmwareUploaderApp(int& argc, char** argv)
    : m_application(argc, argv)
{
    ApplicationIdentity::apply();
    Translations::install(m_application);
}

int VantrelFirmwareUploaderApp::run()
{
    MainWindow window;
    window.show();
    return QApplication::exec();
}
