#pragma once

#include "station/AlertPolicy.h"
#include "station/UploadJob.h"

#include <QList>
#include <QObject>
#include <functional>

// The uploads shown as rows: a batch the operator started, and the boards station mode flashed. Jobs that
// run at the same time form a round; what they came to is gathered over the round and reported once
// when it ends, so what the operator is told is decided once for the round.
class UploadJobList : public QObject
{
    Q_OBJECT

public:
    // What a round of uploads came to.
    struct Round
    {
        int done = 0;
        int failed = 0; // timed out included
        int cancelled = 0;
        // Whether a person asked for any of its uploads (an upload button), as opposed to station mode.
        bool startedByOperator = false;
        QList<AlertPolicy::Ended> ended;
    };

    explicit UploadJobList(QObject* parent = nullptr);

    // Takes `job` as the last row and starts it. `startedByOperator` says whether a person asked for it
    // just now (an upload button), as opposed to station mode.
    UploadJob& add(std::unique_ptr<UploadJob> job, bool startedByOperator);
    // Takes `job` in the place of `ended` (a row that has ended or never started), forgets that one, and
    // starts `job`.
    UploadJob& replace(UploadJob* ended, std::unique_ptr<UploadJob> job, bool startedByOperator);
    // Takes `job` as the last row without starting it: a board that waits to be flashed shows as a row.
    // It counts as no upload; replace() it with the job that flashes the board, or removeWaiting() it.
    void hold(std::unique_ptr<UploadJob> job);
    // Forgets the rows that never started (those `which` picks).
    void removeWaiting(const std::function<bool(const UploadJob&)>& which);
    // Forgets the jobs that have ended (those `which` picks, when given); running ones stay.
    void removeEnded(const std::function<bool(const UploadJob&)>& which = {});

    const QList<UploadJob*>& jobs() const { return m_jobs; }
    int runningCount() const;
    bool isRunning() const { return runningCount() > 0; }
    void cancelAll();

Q_SIGNALS:
    // At its place in jobs().
    void jobAdded(UploadJob* job);
    // Emitted before the jobs are deleted.
    void jobsRemoved(const QList<UploadJob*>& jobs);
    void runningCountChanged();
    void jobFinished(UploadJob* job);
    void roundFinished(const UploadJobList::Round& round);

private:
    UploadJob& insert(qsizetype at, std::unique_ptr<UploadJob> job, bool startedByOperator);
    void noteFinished(UploadJob* job, bool startedByOperator);

    QList<UploadJob*> m_jobs;
    Round m_round;
};

Q_DECLARE_METATYPE(UploadJobList::Round)
