#include "app/VantrelFirmwareUploaderApp.h"

#include "app/AnotherWindowOffer.h"
#include "app/ApplicationIdentity.h"
#include "app/MainWindow.h"
#include "app/WindowInstance.h"
#include "core/Translations.h"
#include "station/StationSettings.h"

VantrelFirmwareUploaderApp::VantrelFirmwareUploaderApp(int& argc, char** argv)
    : m_application(argc, argv)
{
    ApplicationIdentity::apply();
    Translations::install(m_application);
}

int VantrelFirmwareUploaderApp::run()
{
    const QString settingsFile = StationSettings().fileName();
    WindowInstance instance(settingsFile, WindowInstance::runtimeFolder());
    if (!instance.isFirst()) {
        return AnotherWindowOffer::offer(instance, settingsFile, AnotherWindowOffer::askWithDialog,
                                         AnotherWindowOffer::tellUnreachableWithDialog);
    }
    MainWindow window;
    QObject::connect(&instance, &WindowInstance::comeForwardAsked, &window, &MainWindow::comeForward);
    window.show();
    return QApplication::exec();
}
