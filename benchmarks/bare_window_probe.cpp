// The yardstick for start-up: a plain Qt Widgets program that opens one window holding a label and
// a button (so it loads fonts and draws text, as any real window does) and reports once the window
// is shown and the event loop is running.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    auto* column = new QVBoxLayout(&window);
    column->addWidget(new QLabel(QStringLiteral("A window with one label and one button"), &window));
    column->addWidget(new QPushButton(QStringLiteral("OK"), &window));
    column->addStretch();
    window.resize(600, 600);
    window.show();
    QTimer::singleShot(0, &app, [] {
        std::puts("ready");
        std::fflush(stdout);
        QApplication::quit();
    });
    return app.exec();
}
