#include "boards/BoardDetection.h"

#include "boards/BoardListParser.h"
#include "boards/LoggedToolRun.h"
#include "core/ConsoleLog.h"
#include "core/WindowState.h"
#include "exec/TimeLimitText.h"
#include "exec/ToolResult.h"

BoardDetection::BoardDetection(WindowState& state, ConsoleLog& console, RunLimits limits)
    : m_state(state)
    , m_console(console)
    , m_limits(limits)
{}

void BoardDetection::detectBoards()
{
    // A new detection forgets the previous boards and choice, even if the same board comes back.
    m_state.setIsDetecting(true);
    if (!m_listingReceiver) {
        m_state.setDetectedBoards({});
        m_state.setSelectedBoard(std::nullopt);
    }
    m_console.appendToConsole(tr("Detecting Arduino boards..."));
    m_run = startLoggedToolRun({QStringLiteral("board"), QStringLiteral("list")}, m_limits, m_console);
    // The run keeps only the end of its output; the listing is read whole as it streams.
    m_reader = BoardListReader();
    QObject::connect(m_run.get(), &ProcessRun::outputReceived, m_run.get(),
                     [this](ProcessRun::Channel channel, const QString& text) {
                         if (channel == ProcessRun::Channel::StandardOutput)
                             m_reader.feed(text);
                     });
    QObject::connect(m_run.get(), &ProcessRun::finished, m_run.get(),
                     [this](const RunOutcome& outcome) { handleOutcome(outcome); });
}

void BoardDetection::cancel()
{
    if (m_run)
        m_run->cancel();
}

void BoardDetection::handleOutcome(const RunOutcome& outcome)
{
    const std::unique_ptr<ProcessRun> run = std::move(m_run);
    switch (outcome.kind) {
    case RunOutcome::Kind::Cancelled:
        m_state.setIsDetecting(false);
        m_console.appendToConsole(tr("Board detection cancelled"));
        return;
    case RunOutcome::Kind::TimedOut:
        handleBoardListResult(std::nullopt,
                              tr("arduino-cli board list %1").arg(timeLimitText(outcome, m_limits)));
        return;
    default:
        m_reader.finish();
        const ToolResult result = ToolResult::of(*run, outcome);
        reportResult(result.output, result.error, m_reader.boards());
        // When discovery itself fails the tool still exits 0 and says why on standard error only:
        // without that, a broken discovery would look like an empty desk.
        const QString reason = run->capturedOutput(ProcessRun::Channel::StandardError).trimmed();
        if (outcome.succeeded() && m_state.detectedBoards().isEmpty() && !reason.isEmpty())
            m_console.appendToConsole(tr("arduino-cli reported: ") + reason);
    }
}

void BoardDetection::handleBoardListResult(const std::optional<QString>& output,
                                           const std::optional<QString>& error)
{
    reportResult(output, error, output ? BoardListParser::usbSerialBoards(*output) : QList<ArduinoBoard>{});
}

void BoardDetection::reportResult(const std::optional<QString>& output, const std::optional<QString>& error,
                                  const QList<ArduinoBoard>& boards)
{
    m_state.setIsDetecting(false);
    if (error) {
        m_console.appendToConsole(tr("Error: ") + *error);
        m_state.setErrorMessage(*error);
        m_state.setShowError(true);
        return;
    }
    if (output) {
        m_console.appendToConsole(*output);
        reportBoards(boards);
    }
}

void BoardDetection::parseBoardList(const QString& output)
{
    reportBoards(BoardListParser::usbSerialBoards(output));
}

void BoardDetection::reportBoards(const QList<ArduinoBoard>& boards)
{
    if (m_listingReceiver)
        m_listingReceiver(boards);
    else
        m_state.setDetectedBoards(boards);
    if (boards.isEmpty()) {
        m_console.appendToConsole(tr("No USB serial boards detected. Please check connection."));
        return;
    }
    m_console.appendToConsole(tr("Found %1 USB serial board(s)").arg(boards.size()));
    if (boards.size() == 1 && !m_listingReceiver)
        m_state.setSelectedBoard(boards.first());
}
