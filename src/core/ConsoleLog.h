#pragma once

#include <QTime>

#include <functional>

class QString;
class WindowState;

// The two ways text reaches the transcript.
class ConsoleLog
{
public:
    using Clock = std::function<QTime()>;

    explicit ConsoleLog(WindowState& state, Clock clock = &QTime::currentTime);

    // The application's logging call: timestamps an entry unless it is short or a progress bar.
    void appendToConsole(const QString& text);
    // The shell runner's output: line breaks at the ends trimmed, one "\n" added, no timestamp.
    void appendRawOutput(const QString& text);

private:
    WindowState& m_state;
    Clock m_clock;
};
