#pragma once

#include <QApplication>
#include <QString>

// The application: one window whose content is a new ContentView.
class VantrelFirmwareUploaderApp
{
public:
    VantrelFirmwareUploaderApp(int& argc, char** argv);

    // `sysRoot`: where the window reads the slots of boards; empty: /sys. `jobPath`: a production job the
    // window opens once it shows; empty: none.
    int run(const QString& sysRoot = QString(), const QString& jobPath = QString());

private:
    QApplication m_application;
};
