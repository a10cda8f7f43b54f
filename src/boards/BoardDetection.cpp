/*
 * Runs the tool's board listing and turns its output into one list of boards, one per port.
 * detectBoards() starts the run and feeds its standard output to m_reader; handleOutcome() sorts
 * out how the run ended, and reportResult() then sends either failed or, through reportBoards(),
 * listed. m_run is set only while a run is under way, which keeps a second one from starting
 * beside it.
 */
#include "boards/BoardDetection.h"

#include "boards/BoardListParser.h"
#include "boards/LoggedToolRun.h"
#include "core/ConsoleLog.h"
#include "exec/TimeLimitText.h"
#include "exec/ToolResult.h"

#include <algorithm>

BoardDetection::BoardDetection(ConsoleLog& console, RunLimits limits, QObject* parent)
    : QObject(parent)
    , m_console(console)
    , m_limits(limits)
{}

void BoardDetection::detectBoards()
{
    if (m_run)
        return;
    m_console.appendToConsole(tr("Detecting Arduino boards..."));
    m_run = startLoggedToolRun({QStringLiteral("board"), QStringLiteral("list")}, m_limits, m_console);
    // The run keeps only the end of its output; the listing is read whole as it streams.
    m_reader = BoardListReader();
    connect(m_run.get(), &ProcessRun::outputReceived, this,
            [this](ProcessRun::Channel channel, const QString& text) {
                if (channel == ProcessRun::Channel::StandardOutput)
                    m_reader.feed(text);
            });
    connect(m_run.get(), &ProcessRun::finished, this, &BoardDetection::handleOutcome);
    Q_EMIT detectingChanged();
}

void BoardDetection::cancel()
{
    if (m_run)
        m_run->cancel();
}

void BoardDetection::handleOutcome(const RunOutcome& outcome)
{
    // Taken out of m_run before any signal goes out, so the guard in detectBoards() no longer
    // holds, while the limits and captured output can still be read below.
    const std::unique_ptr<ProcessRun> run = std::move(m_run);
    Q_EMIT detectingChanged();
    switch (outcome.kind) {
    case RunOutcome::Kind::Cancelled:
        m_console.appendToConsole(tr("Board detection cancelled"));
        return;
    case RunOutcome::Kind::TimedOut:
        // What the reader had heard by then is dropped: a listing cut short is reported as an
        // error, and m_found keeps the previous listing.
        handleBoardListResult(std::nullopt,
                              tr("arduino-cli board list %1").arg(timeLimitText(outcome, run->limits())));
        return;
    default:
        m_reader.finish();
        const ToolResult result = ToolResult::of(*run, outcome);
        // reportResult() may return without reaching reportBoards(). Cleared here, m_found cannot
        // carry an earlier listing's boards into the check for an empty result below.
        m_found.clear();
        reportResult(result.output, result.error, m_reader.boards());
        // When discovery itself fails the tool still exits 0 and says why on standard error only:
        // without that, a broken discovery would look like an empty desk.
        const QString reason = run->capturedOutput(ProcessRun::Channel::StandardError).trimmed();
        if (outcome.succeeded() && m_found.isEmpty() && !reason.isEmpty())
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
    // An error wins: output given with it is not shown and listed is not sent. Output that is
    // present but names no board still sends listed, with an empty list.
    if (error) {
        m_console.appendToConsole(tr("Error: ") + *error);
        Q_EMIT failed(*error);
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
    // One board per port: a port listed twice is one board, described by its last line.
    m_found.clear();
    // A repeated port keeps its first place in the list: boards on ports A, B and A again give two
    // entries, A with the last description, then B.
    for (const ArduinoBoard& board : boards) {
        const auto samePort = std::find_if(m_found.begin(), m_found.end(),
                                           [&board](const ArduinoBoard& found) { return found.port == board.port; });
        if (samePort == m_found.end())
            m_found.append(board);
        else
            *samePort = board;
    }
    Q_EMIT listed(m_found);
}

QString BoardDetection::countLine(qsizetype found, qsizetype listed)
{
    // Also taken when the list shows fewer boards than were found, so the difference used below is
    // at least 1.
    if (listed <= found) {
        if (found == 0)
            return tr("No USB serial boards detected. Please check connection.");
        return tr("Found %1 USB serial board(s)").arg(found);
    }
    // The watch reported boards this listing did not: say so rather than contradict the list.
    if (found == 0)
        return tr("No USB serial boards detected by this listing; the list shows %n board(s) reported as plugged "
                  "in",
                  nullptr, int(listed));
    // With 2 found and 5 listed this reads 2 found and 3 more: tr() fills in %n from the count,
    // arg() then %1.
    return tr("Found %1 USB serial board(s); the list also shows %n more reported as plugged in", nullptr,
              int(listed - found))
        .arg(found);
}
