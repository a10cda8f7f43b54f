#pragma once

#include "app/ContentView.h"

#include <QMainWindow>
#include <QPointer>
#include <optional>

class QMessageBox;

// The one window: titled, at least 600 x 600, holding a ContentView, with a Help menu whose About
// box names the versions.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(ContentView::Dependencies dependencies = {}, QWidget* parent = nullptr);

    ContentView& contentView() { return *m_contentView; }

    // The arduino-cli version the About box shows; empty until something has asked the tool.
    const std::optional<QString>& arduinoCliVersion() const { return m_arduinoCliVersion; }
    void setArduinoCliVersion(const std::optional<QString>& version);

    // Opens the About box, or raises the one already open.
    void showAbout();

private:
    void addStationMenu();
    // Asks which board's slot to name, and the name.
    void nameSlot();

    ContentView* m_contentView;
    std::optional<QString> m_arduinoCliVersion;
    QPointer<QMessageBox> m_about;
};
