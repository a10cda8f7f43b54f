#pragma once

#include "exec/LineFramer.h"
#include "exec/OutputTail.h"
#include "exec/RunLimits.h"
#include "exec/RunOutcome.h"
#include "exec/Utf8StreamDecoder.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTimer>
#include <optional>

class SessionTermination;

// One run of a program, kept by its caller. The program starts in a session of its own, so
// cancelling, the watchdog and the owner going away end everything it started, not just the
// program. Each channel is decoded with its own stateful UTF-8 decoder and delivered as it
// arrives, both as text and framed into lines; when the program ends, what is still in the pipes
// is delivered first, and `finished` comes last, once, after every process of the run is gone.
// The caller may delete the run from its `finished` handler. A run deleted while its program is
// still going calls nobody back; its processes are ended in the background all the same.
class ProcessRun : public QObject
{
    Q_OBJECT

public:
    enum class Channel
    {
        StandardOutput,
        StandardError,
    };
    Q_ENUM(Channel)

    struct Command
    {
        QString program;
        QStringList arguments;
        // Empty: the application's working folder.
        QString workingFolder;
        // Absent: the application's environment.
        std::optional<QProcessEnvironment> environment;
    };

    explicit ProcessRun(Command command, RunLimits limits = {}, QObject* parent = nullptr);
    ~ProcessRun() override;

    const Command& command() const { return m_command; }
    const RunLimits& limits() const { return m_limits; }

    // Keeps the end of what each channel delivers, up to `limit` characters each, for callers that read
    // the output when the run is over. Nothing is kept unless asked for.
    void keepOutput(qsizetype limit);
    QString capturedOutput(Channel channel) const;
    // How many characters of the channel came before capturedOutput().
    qsizetype outputLeftOut(Channel channel) const;

    // Returns at once; the run never blocks the GUI thread.
    void start();
    // Ends the run and everything it started; `finished` reports Cancelled. Does nothing once
    // the run has an outcome.
    void cancel();
    bool isRunning() const { return m_started && !m_finished; }
    // The session (and process) id of the program while it runs.
    qint64 sessionId() const { return m_session; }
    // "NAME=value" in the environment of the tool and of everything it starts: this run's alone.
    const QByteArray& mark() const { return m_mark; }
    static constexpr QLatin1StringView markName{"VANTREL_RUN"};

Q_SIGNALS:
    void outputReceived(ProcessRun::Channel channel, const QString& text);
    // Lines are framed only while something is connected here: connect before start().
    void lineReceived(ProcessRun::Channel channel, const FramedLine& line);
    void finished(const RunOutcome& outcome);

private:
    struct Stream
    {
        Utf8StreamDecoder decoder;
        LineFramer framer;
        std::optional<OutputTail> kept;
    };

    Stream& stream(Channel channel);
    void readChannel(Channel channel);
    bool framesLines() const;
    void deliver(Channel channel, const QString& text, const QList<FramedLine>& lines);
    void handleStarted();
    void handleExit(int exitCode, QProcess::ExitStatus status);
    void handleError(QProcess::ProcessError error);
    void endSession(RunOutcome ending);
    void finishWhenSessionIsGone();
    void emitFinished();

    Command m_command;
    RunLimits m_limits;
    QProcess* m_process;
    QByteArray m_mark;
    Stream m_output;
    Stream m_error;
    QTimer m_silenceTimer;
    QTimer m_totalTimer;
    QPointer<SessionTermination> m_termination;
    // Set when the run is being ended on purpose; it then becomes the outcome.
    std::optional<RunOutcome> m_ending;
    std::optional<RunOutcome> m_outcome;
    qint64 m_session = 0;
    bool m_started = false;
    bool m_exited = false;
    bool m_finished = false;
};
