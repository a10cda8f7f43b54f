// The yardstick for start-up: a bare Qt Widgets program that opens one window and reports once
// the window is shown and the event loop is running.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(600, 600);
    window.show();
    QTimer::singleShot(0, &app, [] {
        std::puts("ready");
        std::fflush(stdout);
        QApplication::quit();
    });
    return app.exec();
}
