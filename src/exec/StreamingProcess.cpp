/*
 * Runs one program and turns its Qt signals into callbacks. While it runs, each ready channel is
 * read, decoded by that channel's own decoder and passed to onChunk. The run then ends through
 * either handleFinished or handleError; m_done lets only the first of them report, and that one
 * schedules the deletion. The object must therefore live on the heap, in a thread with an event
 * loop.
 */
#include "exec/StreamingProcess.h"

StreamingProcess::StreamingProcess(const QString& program, const QStringList& arguments,
                                   OutputMode mode, Callbacks callbacks, QObject* parent)
    : QObject(parent)
    , m_callbacks(std::move(callbacks))
{
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    // The program shares the application's standard input rather than an empty pipe.
    m_process.setInputChannelMode(QProcess::ForwardedInputChannel);
    // Forwarded output goes straight to the application's own streams, so there is nothing to read
    // and onChunk is never called.
    if (mode == OutputMode::NotCaptured) {
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    } else {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        connect(&m_process, &QProcess::readyReadStandardOutput, this,
                [this] { readChannel(Channel::StandardOutput); });
        connect(&m_process, &QProcess::readyReadStandardError, this,
                [this] { readChannel(Channel::StandardError); });
    }
    connect(&m_process, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus) { handleFinished(exitCode); });
    connect(&m_process, &QProcess::errorOccurred, this, &StreamingProcess::handleError);
}

StreamingProcess::~StreamingProcess()
{
    // m_process is declared first and so destroyed last, after the callbacks and decoders. Its
    // destructor kills a running program and may still emit signals, whose handlers would then use
    // destroyed members.
    m_process.disconnect(this);
}

void StreamingProcess::start()
{
    m_process.start();
}

void StreamingProcess::readChannel(Channel channel)
{
    const bool isOutput = channel == Channel::StandardOutput;
    const QByteArray bytes = isOutput ? m_process.readAllStandardOutput() : m_process.readAllStandardError();
    if (bytes.isEmpty())
        return;
    deliver(channel, decoderFor(channel).decode(bytes));
}

Utf8StreamDecoder& StreamingProcess::decoderFor(Channel channel)
{
    return channel == Channel::StandardOutput ? m_outputDecoder : m_errorDecoder;
}

void StreamingProcess::deliver(Channel channel, const QString& text)
{
    if (!text.isEmpty() && m_callbacks.onChunk)
        m_callbacks.onChunk(channel, text);
}

void StreamingProcess::handleFinished(int exitCode)
{
    if (m_done)
        return;
    m_done = true;
    for (const Channel channel : {Channel::StandardOutput, Channel::StandardError}) {
        if (m_process.processChannelMode() == QProcess::SeparateChannels) {
            readChannel(channel);
            // Must follow the last read: a character still incomplete now can't be completed, and
            // its U+FFFD has to arrive before onExit.
            deliver(channel, decoderFor(channel).finish());
        }
    }
    if (m_callbacks.onExit)
        m_callbacks.onExit(exitCode);
    deleteLater();
}

void StreamingProcess::handleError(QProcess::ProcessError error)
{
    // Other errors, such as a crash, are not final here: a program that did start still reports
    // through finished.
    if (error != QProcess::FailedToStart || m_done)
        return;
    m_done = true;
    if (m_callbacks.onStartFailure)
        m_callbacks.onStartFailure(m_process.errorString());
    deleteLater();
}
