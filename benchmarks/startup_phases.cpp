// Where start-up time goes inside the process: milliseconds from main() to each phase, as one
// Markdown row. The font database is loaded on its own first so that its share shows.
#include "app/ApplicationIdentity.h"
#include "app/MainWindow.h"
#include "ui/WindowState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    ApplicationIdentity::apply();
    const qint64 application = clock.elapsed();
    QFontMetrics(QApplication::font()).height();
    const qint64 fonts = clock.elapsed();
    MainWindow window;
    const qint64 constructed = clock.elapsed();
    window.show();
    const qint64 shown = clock.elapsed();
    QApplication::processEvents();
    const qint64 firstFrame = clock.elapsed();

    const WindowState& state = window.contentView().state();
    QObject::connect(&state, &WindowState::isCheckingInstallationChanged, &app, [&] {
        if (state.isCheckingInstallation() || !state.arduinoCliInstalled())
            return;
        const qint64 answered = clock.elapsed();
        QTimer::singleShot(0, &app, [&, answered] {
            std::printf(
                "| in-process phases, ms from main(): application %lld, fonts %lld, window built %lld, "
                "shown %lld, first frame %lld, check answered and ready column built %lld, ready %lld |  |\n",
                application, fonts, constructed, shown, firstFrame, answered, clock.elapsed());
            QApplication::quit();
        });
    });
    return app.exec();
}
