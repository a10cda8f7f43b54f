#include "station/StationMode.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("StationMode", text);
}

} // namespace

void StationMode::switchOn(const QList<BoardIdentity>& present)
{
    m_on = true;
    ++m_session;
    m_done = 0;
    m_failed = 0;
    m_imageCounts.clear();
    m_served = present;
}

void StationMode::switchOff()
{
    m_on = false;
    m_served.clear();
}

void StationMode::notePresent(const BoardIdentity& board)
{
    if (m_on && !isServed(board))
        m_served.append(board);
}

bool StationMode::takeForFlashing(const BoardIdentity& board)
{
    if (!m_on || isServed(board))
        return false;
    m_served.append(board);
    return true;
}

void StationMode::unplugged(const BoardIdentity& board)
{
    m_served.removeIf([&board](const BoardIdentity& served) { return served.matches(board); });
}

void StationMode::count(int session, bool done, const QString& sha256, const QString& fileName)
{
    if (session != m_session || !m_on)
        return;
    ++(done ? m_done : m_failed);
    if (sha256.isEmpty())
        return;
    auto image = std::ranges::find(m_imageCounts, sha256, &ImageCount::sha256);
    if (image == m_imageCounts.end()) {
        m_imageCounts.append({sha256, fileName, 0, 0});
        image = m_imageCounts.end() - 1;
    }
    ++(done ? image->done : image->failed);
}

QString StationMode::imageCountsText() const
{
    QStringList parts;
    for (const ImageCount& count : m_imageCounts) {
        QString part = tr("%1 %2: %3").arg(count.fileName, count.sha256.left(12)).arg(count.done);
        if (count.failed > 0)
            part += tr(" · Failed %1").arg(count.failed);
        parts.append(part);
    }
    return parts.join(QStringLiteral(" — "));
}

bool StationMode::isServed(const BoardIdentity& board) const
{
    return std::any_of(m_served.cbegin(), m_served.cend(),
                       [&board](const BoardIdentity& served) { return served.matches(board); });
}
