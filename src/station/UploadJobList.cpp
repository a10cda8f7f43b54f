#include "station/UploadJobList.h"

#include <algorithm>

UploadJobList::UploadJobList(QObject* parent)
    : QObject(parent)
{}

UploadJob& UploadJobList::add(std::unique_ptr<UploadJob> job, bool startedByOperator)
{
    return insert(m_jobs.size(), std::move(job), startedByOperator);
}

UploadJob& UploadJobList::replace(UploadJob* ended, std::unique_ptr<UploadJob> job, bool startedByOperator)
{
    const qsizetype at = m_jobs.indexOf(ended);
    if (at < 0 || ended->isRunning())
        return add(std::move(job), startedByOperator);
    m_jobs.removeAt(at);
    Q_EMIT jobsRemoved({ended});
    delete ended;
    return insert(at, std::move(job), startedByOperator);
}

UploadJob& UploadJobList::insert(qsizetype at, std::unique_ptr<UploadJob> job, bool startedByOperator)
{
    UploadJob* const added = job.release();
    added->setParent(this);
    // Has to come before the insertion: the new job has not ended and would itself count as
    // running.
    if (!isRunning())
        m_round = {};
    m_jobs.insert(at, added);
    // Connected before start(), so even a job that ends during that call is counted.
    connect(added, &UploadJob::finished, this,
            [this, added, startedByOperator] { noteFinished(added, startedByOperator); });
    Q_EMIT jobAdded(added);
    added->start();
    Q_EMIT runningCountChanged();
    return *added;
}

void UploadJobList::hold(std::unique_ptr<UploadJob> job)
{
    UploadJob* const held = job.release();
    held->setParent(this);
    m_jobs.append(held);
    Q_EMIT jobAdded(held);
}

void UploadJobList::removeWaiting(const std::function<bool(const UploadJob&)>& which)
{
    QList<UploadJob*> waiting;
    for (UploadJob* job : m_jobs) {
        if (!job->hasStarted() && which(*job))
            waiting.append(job);
    }
    if (waiting.isEmpty())
        return;
    m_jobs.removeIf([&waiting](UploadJob* job) { return waiting.contains(job); });
    Q_EMIT jobsRemoved(waiting);
    qDeleteAll(waiting);
}

void UploadJobList::removeEnded(const std::function<bool(const UploadJob&)>& which)
{
    QList<UploadJob*> ended;
    for (UploadJob* job : m_jobs) {
        if (job->hasEnded() && (!which || which(*job)))
            ended.append(job);
    }
    if (ended.isEmpty())
        return;
    // Taken out before the signal, so receivers see jobs() without them while the pointers they
    // are handed are still valid.
    m_jobs.removeIf([&ended](UploadJob* job) { return ended.contains(job); });
    Q_EMIT jobsRemoved(ended);
    qDeleteAll(ended);
}

int UploadJobList::runningCount() const
{
    return int(
        std::count_if(m_jobs.cbegin(), m_jobs.cend(), [](const UploadJob* job) { return job->isRunning(); }));
}

void UploadJobList::cancelAll()
{
    for (UploadJob* job : m_jobs) {
        if (job->hasStarted())
            job->cancel();
    }
}

void UploadJobList::noteFinished(UploadJob* job, bool startedByOperator)
{
    const std::optional<UploadOutcome> outcome = job->outcome();
    if (!outcome)
        return;
    switch (*outcome) {
    case UploadOutcome::Done:
        ++m_round.done;
        break;
    case UploadOutcome::Cancelled:
        ++m_round.cancelled;
        break;
    case UploadOutcome::Failed:
    case UploadOutcome::TimedOut:
        ++m_round.failed;
        break;
    }
    m_round.startedByOperator = m_round.startedByOperator || startedByOperator;
    m_round.ended.append(
        {job->board().board.port, job->uploadResult(), job->wholeResultText(), startedByOperator});
    Q_EMIT jobFinished(job);
    Q_EMIT runningCountChanged();
    if (!isRunning())
        Q_EMIT roundFinished(m_round);
}
