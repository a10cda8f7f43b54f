// Starts the application's own window exactly as main() does and reports once the window has
// reached its ready state (presence check answered, workflow shown).
#include "app/ApplicationIdentity.h"
#include "app/LargeAllocations.h"
#include "app/MainWindow.h"
#include "ui/WindowState.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    keepLargeAllocationsInOwnPages();
    QApplication app(argc, argv);
    ApplicationIdentity::apply();
    MainWindow window;
    const WindowState& state = window.contentView().state();
    auto reportWhenReady = [&state] {
        if (state.isCheckingInstallation() || !state.arduinoCliInstalled())
            return;
        // Let the ready column be laid out and painted before calling it ready.
        QTimer::singleShot(0, qApp, [] {
            std::puts("ready");
            std::fflush(stdout);
            QApplication::quit();
        });
    };
    QObject::connect(&state, &WindowState::isCheckingInstallationChanged, &app, reportWhenReady);
    window.show();
    return app.exec();
}
