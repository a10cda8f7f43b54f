#pragma once

#include <QObject>
#include <QProcess>

#include "exec/Utf8StreamDecoder.h"

#include <functional>

// One run of a program with its two output streams decoded as they arrive. Both runners stand
// on it. Each stream has its own stateful UTF-8 decoder, so a character split across two reads
// is joined and an invalid byte becomes U+FFFD instead of costing the whole chunk. When the
// program ends, whatever is still in the pipes is read and delivered before the exit callback.
// The run deletes itself after its last callback.
class StreamingProcess : public QObject
{
    Q_OBJECT

public:
    enum class OutputMode { Streamed, NotCaptured };
    enum class Channel { StandardOutput, StandardError };

    struct Callbacks
    {
        std::function<void(Channel, const QString&)> onChunk;
        // The exit code, or the signal number when a signal ended the program.
        std::function<void(int status)> onExit;
        std::function<void(const QString& description)> onStartFailure;
    };

    // The run is owned by `parent` until it deletes itself.
    StreamingProcess(const QString& program, const QStringList& arguments, OutputMode mode,
                     Callbacks callbacks, QObject* parent);
    // A run dropped with its owner (the window closing) ends its program and calls nobody back:
    // whoever the callbacks would reach may already be gone.
    ~StreamingProcess() override;

    void start();

private:
    void readChannel(Channel channel);
    Utf8StreamDecoder& decoderFor(Channel channel);
    void deliver(Channel channel, const QString& text);
    void handleFinished(int exitCode);
    void handleError(QProcess::ProcessError error);

    QProcess m_process;
    Utf8StreamDecoder m_outputDecoder;
    Utf8StreamDecoder m_errorDecoder;
    Callbacks m_callbacks;
    bool m_done = false;
};
