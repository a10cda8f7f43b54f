#include "boards/BoardWatcher.h"

#include "exec/ToolCommands.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The tool writes a fatal error as {"error":"..."} when asked for JSON; the sentence inside is what
// a person reads. Anything else is shown as it came.
QString errorText(const QString& line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
    const QString error = document.object().value(u"error").toString();
    return error.isEmpty() ? line : error;
}

// A tool that answers with text instead of events would flood the console a line at a time; after
// this many such lines it is not listened to any more.
constexpr int unreadableLineLimit = 3;
constexpr qsizetype quotedLineLength = 80;

QString shortened(const QString& line)
{
    return line.size() <= quotedLineLength ? line : line.first(quotedLineLength) + QStringLiteral("…");
}

} // namespace

BoardWatcher::BoardWatcher(QObject* parent)
    : QObject(parent)
{}

// A run still going (or still ending) is deleted with the watcher; its own destructor ends the tool's
// session in the background.
BoardWatcher::~BoardWatcher() = default;

void BoardWatcher::start()
{
    if (m_run)
        return;
    m_unreadableLines = 0;
    m_firstUnreadableLine.clear();
    if (!m_list.boards().isEmpty()) {
        m_list.clear();
        Q_EMIT boardsChanged();
    }
    // No watchdog: a watch is silent for as long as nobody touches a cable.
    m_run = std::make_unique<ProcessRun>(
        ToolCommands::arduinoCli({QStringLiteral("board"), QStringLiteral("list"), QStringLiteral("--watch"),
                                  QStringLiteral("--format"), QStringLiteral("jsonmini")}));
    connect(m_run.get(), &ProcessRun::lineReceived, this, &BoardWatcher::handleLine);
    connect(m_run.get(), &ProcessRun::finished, this, &BoardWatcher::handleFinished);
    m_run->start();
}

void BoardWatcher::stop()
{
    if (!m_run)
        return;
    endRun(this);
}

void BoardWatcher::endRun(QObject* owner)
{
    // Cancelled, not deleted: the run then ends its session and reaps the tool on its own, and is
    // deleted once that is done. It says nothing more to the watcher, so the next start is free.
    ProcessRun* const ending = m_run.release();
    ending->disconnect(this);
    ending->setParent(owner);
    connect(ending, &ProcessRun::finished, ending, &QObject::deleteLater);
    ending->cancel();
}

QList<ArduinoBoard> BoardWatcher::arduinoBoards() const
{
    QList<ArduinoBoard> boards;
    boards.reserve(m_list.boards().size());
    for (const WatchedBoard& board : m_list.boards())
        boards.append(board.board);
    return boards;
}

std::optional<WatchedBoard> BoardWatcher::board(const QUuid& id) const
{
    for (const WatchedBoard& board : m_list.boards()) {
        if (board.board.id == id)
            return board;
    }
    return std::nullopt;
}

void BoardWatcher::handleLine(ProcessRun::Channel channel, const FramedLine& line)
{
    if (line.text.trimmed().isEmpty())
        return;
    if (channel == ProcessRun::Channel::StandardError) {
        Q_EMIT messageReceived(tr("arduino-cli board list --watch: %1").arg(errorText(line.text)));
        return;
    }
    const BoardWatchLine parsed = BoardWatchEvents::parse(line.text.toUtf8());
    if (!parsed.event) {
        if (++m_unreadableLines == 1)
            m_firstUnreadableLine = line.text;
        if (m_unreadableLines < unreadableLineLimit) {
            Q_EMIT messageReceived(
                tr("arduino-cli board list --watch printed a line that is not a board event (%1): %2")
                    .arg(parsed.error, line.text));
            return;
        }
        // Given up like a watch that ended: the run reports nothing more, and the window falls back
        // to Detect Boards. The run is still delivering this line, and a `stopped` handler may delete
        // the watcher, so the run is not the watcher's to delete.
        endRun(QCoreApplication::instance());
        Q_EMIT stopped(tr("arduino-cli board list --watch printed %1 lines that are not board events "
                          "(the first: \"%2\") and was stopped")
                           .arg(unreadableLineLimit)
                           .arg(shortened(m_firstUnreadableLine)));
        return;
    }
    handleEvent(*parsed.event);
}

void BoardWatcher::handleEvent(const BoardWatchEvent& told)
{
    // The slot is read while the port is there: a removal comes when its sysfs entry has gone.
    BoardWatchEvent event = told;
    if (event.type == BoardWatchEvent::Type::Add && event.isUsbSerial())
        event.slot = m_slots.slotOf(event.address);
    const WatchedBoardList::Change change = m_list.apply(event);
    for (const WatchedBoard& board : change.removed)
        Q_EMIT boardRemoved(board);
    for (const WatchedBoard& board : change.added)
        Q_EMIT boardAdded(board);
    if (change.listChanged)
        Q_EMIT boardsChanged();
}

void BoardWatcher::handleFinished(const RunOutcome& outcome)
{
    // Kept until the handler returns: a slot connected to `stopped` may start the next watch.
    const std::unique_ptr<ProcessRun> run = std::move(m_run);
    QString reason;
    switch (outcome.kind) {
    case RunOutcome::Kind::Succeeded:
        reason = tr("arduino-cli board list --watch ended");
        break;
    case RunOutcome::Kind::Failed:
        reason = tr("arduino-cli board list --watch exited with code %1").arg(outcome.code);
        break;
    case RunOutcome::Kind::Signalled:
        reason = tr("arduino-cli board list --watch was ended by signal %1").arg(outcome.code);
        break;
    case RunOutcome::Kind::FailedToStart:
        reason = tr("arduino-cli board list --watch could not be started: %1").arg(outcome.reason);
        break;
    case RunOutcome::Kind::Cancelled:
    case RunOutcome::Kind::TimedOut:
        // Neither reaches here: the watch has no watchdog, and a stopped run no longer reports to it.
        reason = tr("arduino-cli board list --watch was stopped");
        break;
    }
    Q_EMIT stopped(reason);
}
