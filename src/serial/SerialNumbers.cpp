/*
 * Runs the pool's disk work on workers and turns the answers into signals. settle() and refresh()
 * both end in apply(), which compares the counts with the last ones and drops those of a pool that
 * setScheme() has replaced. The members have no lock: the workers hold their own shared pointers
 * and do not touch them.
 */
#include "serial/SerialNumbers.h"

#include "core/InBackground.h"

namespace {

struct Refreshed
{
    SerialPool::Counts counts;
    std::optional<QString> error;
};

} // namespace

SerialNumbers::SerialNumbers(QObject* parent)
    : QObject(parent)
{}

void SerialNumbers::setScheme(const std::optional<SerialNumberScheme>& scheme, const QString& recordFolder)
{
    // The same scheme set again keeps the pool, so assignments already handed out stay current.
    if (scheme == m_scheme && recordFolder == m_recordFolder)
        return;
    m_scheme = scheme;
    m_recordFolder = recordFolder;
    // Jobs under way keep the pool they took their numbers from.
    m_pool = scheme ? std::make_shared<SerialPool>(*scheme, recordFolder) : nullptr;
    m_left.reset();
    m_unreadable = false;
    Q_EMIT leftChanged();
    refresh();
}

std::shared_ptr<SerialAssignment> SerialNumbers::assign() const
{
    return m_pool ? std::make_shared<SerialAssignment>(m_pool) : nullptr;
}

void SerialNumbers::settle(const std::shared_ptr<SerialAssignment>& assignment,
                           SerialAssignment::Settlement settlement)
{
    if (!assignment)
        return;
    inBackground(
        this,
        [assignment, settlement] {
            Refreshed refreshed;
            refreshed.error = assignment->settle(settlement);
            // Counted after the settling, in the same piece of work, so the counts take it into
            // account.
            refreshed.counts = assignment->pool()->counts();
            return refreshed;
        },
        [this, pool = assignment->pool()](const Refreshed& refreshed) {
            apply(pool, refreshed.counts, refreshed.error);
        });
}

void SerialNumbers::refresh()
{
    if (!m_pool)
        return;
    inBackground(
        this,
        [pool = m_pool] {
            return Refreshed{pool->counts(), std::nullopt};
        },
        [this, pool = m_pool](const Refreshed& refreshed) { apply(pool, refreshed.counts, std::nullopt); });
}

void SerialNumbers::apply(const std::shared_ptr<SerialPool>& pool, const SerialPool::Counts& counts,
                          const std::optional<QString>& error)
{
    // A failed settling is reported even when its pool has been replaced since; only the counts
    // are dropped then.
    if (error)
        Q_EMIT failed(*error);
    // Counts of a pool given up meanwhile say nothing of this one.
    if (pool != m_pool)
        return;
    const bool unreadable = !counts.error.isEmpty();
    if (unreadable)
        Q_EMIT failed(counts.error);
    const std::optional<qint64> left = unreadable ? std::nullopt : std::optional(counts.left);
    // No signal for an unchanged answer; an unreadable pool still reports its error each time it
    // is counted.
    if (m_left == left && m_unreadable == unreadable)
        return;
    m_left = left;
    m_unreadable = unreadable;
    Q_EMIT leftChanged();
}
