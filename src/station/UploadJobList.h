#pragma once

#include "station/UploadJob.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

// The uploads shown as rows: a batch the operator started, and the boards station mode flashed. Jobs that
// run at the same time form a round; what their uploads would each raise as an alert (the missing AVR
// core, a core for another processor) is gathered over the round and reported once when it ends.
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
        bool coreMissing = false;
        bool architectureMismatch = false;
        // "PORT: Failed: reason" for each failure among the jobs the operator started, for an alert.
        QStringList operatorFailures;
    };

    explicit UploadJobList(QObject* parent = nullptr);

    // Takes `job` as the last row and starts it. `startedByOperator` says whether a person asked for it
    // just now (an upload button), as opposed to station mode.
    UploadJob& add(std::unique_ptr<UploadJob> job, bool startedByOperator);
    // Forgets the jobs that have ended (those `which` picks, when given); running ones stay.
    void removeEnded(const std::function<bool(const UploadJob&)>& which = {});

    const QList<UploadJob*>& jobs() const { return m_jobs; }
    int runningCount() const;
    bool isRunning() const { return runningCount() > 0; }
    void cancelAll();

Q_SIGNALS:
    void jobAdded(UploadJob* job);
    // Emitted before the jobs are deleted.
    void jobsRemoved(const QList<UploadJob*>& jobs);
    void runningCountChanged();
    void jobFinished(UploadJob* job);
    void roundFinished(const UploadJobList::Round& round);

private:
    void noteFinished(UploadJob* job, bool startedByOperator);

    QList<UploadJob*> m_jobs;
    Round m_round;
};

Q_DECLARE_METATYPE(UploadJobList::Round)
