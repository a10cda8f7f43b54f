#pragma once

#include "app/WindowSession.h"

#include <QPointer>
#include <QWidget>

class OperatorView;
class ReadyColumn;
class QVBoxLayout;
class UploadJob;

// The window's content: the screen the state calls for (checking, tool missing, the ready column), the
// alerts, and the transcript the console shows. It shows the session's state and forwards what the
// operator asks for to the session; the decisions (which boards, when an upload starts, what the
// operator is told) are the station's.
class ContentView : public QWidget
{
    Q_OBJECT

public:
    using Dependencies = WindowSession::Dependencies;

    explicit ContentView(Dependencies dependencies = {}, QWidget* parent = nullptr);
    ~ContentView() override;

    WindowSession& session() { return m_session; }
    WindowState& state() { return m_session.state(); }
    const WindowState& state() const { return m_session.state(); }
    Station& station() { return m_session.station(); }

    void copyConsoleToClipboard();
    // Writes the transcript the console shows to a file the operator chooses.
    void saveTranscript();
    // Shows the transcript of `job` in the console, or the window's own for null.
    void showTranscriptOf(const UploadJob* job);

    // What the content area shows, chosen from the flags in this order.
    enum class Screen
    {
        Checking,
        ToolMissing,
        Ready,
        // The ready screen's place while the operator view is shown.
        Operator
    };
    Screen screen() const { return m_screen; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The transcript the console shows.
    const QString& shownTranscript() const;
    void showScreen();
    QWidget* makeScreen(Screen screen);
    QWidget* makeReadyColumn();
    QWidget* makeOperatorView();

    WindowSession m_session;
    // The upload whose transcript the console shows; null for the window's own.
    QPointer<const UploadJob> m_shownJob;
    QPointer<ReadyColumn> m_readyColumn;
    QPointer<OperatorView> m_operatorView;

    QVBoxLayout* m_column{};
    QWidget* m_screenWidget{};
    Screen m_screen{Screen::Checking};
};
