/*
 * Gives a job's board one number from the pool and reports back what became of it. patch() keeps
 * the number from its first successful reservation for later calls; settle(), called after the
 * last patch(), passes the result to the pool. One mutex guards the number and both flags, because
 * patch() runs on a worker while another thread may ask for the text.
 */
#include "serial/SerialAssignment.h"

#include "serial/SerialPatch.h"

#include <QCoreApplication>
#include <QMutexLocker>

SerialAssignment::SerialAssignment(std::shared_ptr<SerialPool> pool)
    : m_pool(std::move(pool))
{}

SerialAssignment::Settlement SerialAssignment::settlementFor(UploadOutcome outcome, bool writingBegan)
{
    if (outcome == UploadOutcome::Done)
        return Settlement::Use;
    return writingBegan ? Settlement::Void : Settlement::Release;
}

QString SerialAssignment::announcement(const SerialNumberScheme& scheme, quint64 number)
{
    return QCoreApplication::translate("SerialAssignment", "Serial number %1 goes to %2.")
        .arg(scheme.textOf(number), scheme.addressText());
}

ImagePatch SerialAssignment::patch(const QByteArray& checkedBytes)
{
    ImagePatch patch;
    const SerialNumberScheme& scheme = m_pool->scheme();
    // An image with data where the number goes takes no number from the pool.
    if (const std::optional<QString> refused = SerialPatch::refusal(checkedBytes, scheme)) {
        patch.refusal = *refused;
        return patch;
    }
    QMutexLocker locker(&m_mutex);
    // A retry finds the number set and skips the pool. After a failed reservation it is still
    // unset, so the next call asks the pool again.
    if (!m_number) {
        const SerialPool::Reserved reserved = m_pool->reserve();
        if (!reserved.number) {
            m_poolEmpty = reserved.poolEmpty;
            patch.refusal = reserved.error;
            return patch;
        }
        m_number = reserved.number;
    }
    const auto patched = SerialPatch::apply(checkedBytes, scheme, *m_number);
    // The number stays reserved when writing it fails, so the job still has to settle it.
    if (const QString* refused = std::get_if<QString>(&patched)) {
        patch.refusal = *refused;
        return patch;
    }
    patch.bytes = std::get<SerialPatch::Patched>(patched).hex;
    patch.sha256 = std::get<SerialPatch::Patched>(patched).sha256;
    patch.serialText = scheme.textOf(*m_number);
    patch.announcement = announcement(scheme, *m_number);
    return patch;
}

std::optional<QString> SerialAssignment::settle(Settlement settlement)
{
    QMutexLocker locker(&m_mutex);
    if (!m_number || m_settled)
        return std::nullopt;
    // Set before the pool is asked: a pool error is returned to this call, and a second settle()
    // does nothing.
    m_settled = true;
    switch (settlement) {
    case Settlement::Use:
        return m_pool->use(*m_number);
    case Settlement::Release:
        return m_pool->release(*m_number);
    case Settlement::Void:
        return m_pool->voidNumber(*m_number);
    }
    return std::nullopt;
}

QString SerialAssignment::text() const
{
    QMutexLocker locker(&m_mutex);
    return m_number ? m_pool->scheme().textOf(*m_number) : QString();
}

bool SerialAssignment::poolEmpty() const
{
    QMutexLocker locker(&m_mutex);
    return m_poolEmpty;
}
