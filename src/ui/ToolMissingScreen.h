#pragma once

#include <QWidget>

class FilledButton;
class QGroupBox;
class QPushButton;
class WindowState;

// Shown when arduino-cli is not in ~/bin: says so, offers to install it or to look again (for a tool put
// there by hand), shows the progress and the installation's log.
class ToolMissingScreen : public QWidget
{
    Q_OBJECT

public:
    explicit ToolMissingScreen(const WindowState& state, QWidget* parent = nullptr);

Q_SIGNALS:
    void installRequested();
    void cancelRequested();
    void checkRequested();

private:
    void showInstallState();
    void showLog();

    const WindowState& m_state;
    FilledButton* m_installButton;
    QPushButton* m_checkButton;
    QWidget* m_progressRow;
    QPushButton* m_cancelButton;
    QGroupBox* m_log;
};
