#pragma once

#include "app/ContentView.h"
#include "toolchain/ToolVersion.h"

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <optional>

class QMenu;
class QMessageBox;

// The one window: titled, at least 600 x 600, holding a ContentView, with a Help menu whose About
// box names the versions. It opens where it was closed last time, at the size it had; the first time
// at defaultSize().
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
    // Station > Boot Check...
    void showBootCheck();
    void showSerialNumbers();
    // Another start on these settings asked for this window: shown, restored and raised.
    void comeForward();

    // The size of a first launch: every step and the console show at once on a 1366 x 768 screen (the
    // steps beside the rows and the console), with room for a panel and the title bar. A smaller
    // screen gets as much of it as fits.
    static QSize defaultSize() { return {1240, 700}; }

    // Shows the operator view (View > Operator View), as a job that asks for it does at launch.
    void enterOperatorView();

    // Ends the window without asking (a signal, the session ending): everything that runs is cancelled,
    // and the window closes once every upload it ended has its record line.
    void endWithoutAsking();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ToolVersion::Presence toolPresence() const;
    void showToolVersion();

    void addViewMenu();
    void addStationMenu();
    void addJobEntries(QMenu& file);
    void showJob();
    void fillRecentJobs(QMenu& menu);
    void askBeforeClosing();

    ContentView* m_contentView;
    std::optional<QString> m_arduinoCliVersion;
    QPointer<QMessageBox> m_about;
    QPointer<QDialog> m_fleetReport;
    QPointer<QMessageBox> m_closeQuestion;
    // Uploads are being ended so that the window can close.
    bool m_ending = false;
};
