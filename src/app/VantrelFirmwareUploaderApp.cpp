#include "app/VantrelFirmwareUploaderApp.h"

#include "app/AnotherWindowOffer.h"
#include "app/ApplicationIdentity.h"
#include "app/MainWindow.h"
#include "app/WindowInstance.h"
#include "core/Translations.h"
#include "headless/SignalNotifier.h"
#include "station/StationSettings.h"

#include <csignal>
#include <optional>

VantrelFirmwareUploaderApp::VantrelFirmwareUploaderApp(int& argc, char** argv)
    : m_application(argc, argv)
{
    ApplicationIdentity::apply();
    Translations::install(m_application);
}

int VantrelFirmwareUploaderApp::run(const QString& sysRoot, const QString& jobPath)
{
    const QString settingsFile = StationSettings().fileName();
    WindowInstance instance(settingsFile, WindowInstance::runtimeFolder());
    if (!instance.isFirst()) {
        return AnotherWindowOffer::offer(instance, settingsFile, AnotherWindowOffer::askWithDialog,
                                         AnotherWindowOffer::tellUnreachableWithDialog);
    }
    ContentView::Dependencies dependencies;
    dependencies.sysRoot = sysRoot;
    MainWindow window(std::move(dependencies));
    QObject::connect(&instance, &WindowInstance::comeForwardAsked, &window, &MainWindow::comeForward);
    // SIGTERM, SIGINT and SIGHUP (and the desktop session ending) end the window as Quit does, without the
    // question: every run ended, every upload ended recorded. A closed pipe ends nothing here.
    SignalNotifier processSignals;
    std::optional<int> signalled;
    QObject::connect(&processSignals, &SignalNotifier::interrupted, &window,
                     [&window, &signalled](int number) {
                         if (number == SIGPIPE)
                             return;
                         signalled = signalled.value_or(128 + number);
                         window.endWithoutAsking();
                     });
    QObject::connect(&m_application, &QGuiApplication::commitDataRequest, &window,
                     [&window] { window.endWithoutAsking(); });
    window.show();
    // A refused job is the error alert over the window, as from the File menu.
    window.contentView().session().openJobAtLaunch(jobPath);
    const int exitCode = QApplication::exec();
    return signalled.value_or(exitCode);
}
