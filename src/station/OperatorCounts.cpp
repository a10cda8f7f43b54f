#include "station/OperatorCounts.h"

#include "station/Station.h"

OperatorCounts::OperatorCounts(QObject* parent)
    : QObject(parent)
{}

void OperatorCounts::follow(const Station& station)
{
    connect(&station, &Station::uploadFinished, this, [this](const UploadJob& job) {
        if (const std::optional<UploadOutcome> outcome = job.outcome())
            count(*outcome, job.uploadResult().imageRefused);
    });
}

void OperatorCounts::restart()
{
    m_passed = 0;
    m_failed = 0;
    Q_EMIT changed();
}

void OperatorCounts::count(UploadOutcome outcome, bool imageRefused)
{
    switch (outcome) {
    case UploadOutcome::Cancelled:
        return;
    case UploadOutcome::Done:
        ++m_passed;
        Q_EMIT changed();
        Q_EMIT cued(OperatorCue::Pass);
        return;
    case UploadOutcome::Failed:
    case UploadOutcome::TimedOut:
        break;
    }
    if (!imageRefused) {
        ++m_failed;
        Q_EMIT changed();
    }
    Q_EMIT cued(OperatorCue::Fail);
}

std::optional<int> OperatorCounts::yieldPercent() const
{
    const int counted = m_passed + m_failed;
    if (counted == 0)
        return std::nullopt;
    return int(qint64(m_passed) * 100 / counted);
}

QString OperatorCounts::yieldText() const
{
    const std::optional<int> percent = yieldPercent();
    return percent ? tr("%1 %").arg(*percent) : tr("–");
}
