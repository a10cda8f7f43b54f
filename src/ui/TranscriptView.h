#pragma once

#include <QPlainTextEdit>

class WindowState;

// A read-only, selectable view of the console transcript in a small monospaced font, 200 points
// high. It takes each change incrementally (appended text is inserted at the end, so one entry
// costs the same however long the transcript is) and lays everything out again only when the
// transcript is replaced. When following, every change after construction scrolls to the end.
class TranscriptView : public QPlainTextEdit
{
    Q_OBJECT

public:
    enum class Scrolling
    {
        FollowOutput,
        StayPut
    };

    TranscriptView(const WindowState& state, Scrolling scrolling, QWidget* parent = nullptr);

    bool isAtEnd() const;

private:
    void append(const QString& tail);
    void replace();
    void followIfAsked();

    const WindowState& m_state;
    Scrolling m_scrolling;
    bool m_endsWithCarriageReturn{false};
};
