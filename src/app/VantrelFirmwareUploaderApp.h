#pragma once

#include <QApplication>

// The application: one window whose content is a new ContentView.
class VantrelFirmwareUploaderApp
{
public:
    VantrelFirmwareUploaderApp(int& argc, char** argv);

    int run();

private:
    QApplication m_application;
};
