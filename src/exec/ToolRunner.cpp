/*
 * Runs a tool and sends its output two ways: to the console as it arrives, and into per-run
 * buffers that are handed to the completion at the end. Each call has its own buffers, so runs may
 * overlap without mixing their results.
 */
#include "exec/ToolRunner.h"

#include "core/ConsoleLog.h"
#include "core/ConsoleText.h"
#include "exec/StreamingProcess.h"

#include <memory>

namespace {
struct RunBuffers
{
    QString output;
    QString error;
};
} // namespace

ToolRunner::ToolRunner(ConsoleLog& console, QObject* parent)
    : QObject(parent)
    , m_console(console)
{
}

void ToolRunner::runArduinoCli(const QString& executable, const QStringList& arguments, Completion completion)
{
    using Channel = StreamingProcess::Channel;
    // Shared by the chunk and exit callbacks, which outlive this function; the buffers go when the
    // last callback does.
    auto buffers = std::make_shared<RunBuffers>();
    auto onChunk = [this, buffers](Channel channel, const QString& text) {
        (channel == Channel::StandardOutput ? buffers->output : buffers->error) += text;
        // Line breaks are trimmed for the console only; the buffers keep the text exactly as
        // decoded.
        m_console.appendToConsole(ConsoleText::trimmedOfLineBreaks(text));
    };
    auto onExit = [buffers, completion](int status) {
        if (status == 0)
            completion(buffers->output, std::nullopt);
        else if (!buffers->error.isEmpty())
            completion(buffers->output, buffers->error);
        else
            completion(buffers->output, QStringLiteral("Command failed with exit code %1").arg(status));
    };
    auto onStartFailure = [completion](const QString& description) { completion(std::nullopt, description); };

    auto* run = new StreamingProcess(executable, arguments, StreamingProcess::OutputMode::Streamed,
                                     {onChunk, onExit, onStartFailure}, this);
    run->start();
}
