#pragma once

#include "core/UploadOutcome.h"

#include <QObject>
#include <QString>
#include <optional>

class Station;

// The short sounds of the operator view: one marks a pass, another a failure.
enum class OperatorCue
{
    Pass,
    Fail,
};

// The operator view's counts since its job was opened: how many boards passed and failed, and the yield.
// Fed with the station's finished uploads; restarted when a job opens. Each upload it counts is also
// cued, so that the view's sound follows exactly what is counted.
class OperatorCounts : public QObject
{
    Q_OBJECT

public:
    explicit OperatorCounts(QObject* parent = nullptr);

    // Counts every upload `station` finishes from now on.
    void follow(const Station& station);
    // A job was opened: nothing counted, from now.
    void restart();
    // An upload ended. A cancelled one is neither a pass nor a failure, and nothing is cued for it; an
    // image refused before any flashing is no board's failure: cued as one, but not counted.
    void count(UploadOutcome outcome, bool imageRefused = false);

    int passed() const { return m_passed; }
    int failed() const { return m_failed; }
    // Of the boards counted, the share that passed in whole percent, rounded down, so that a single
    // failure never reads as 100 %; none before any was counted.
    std::optional<int> yieldPercent() const;
    // "92 %", or "–" before any.
    QString yieldText() const;

Q_SIGNALS:
    void changed();
    void cued(OperatorCue cue);

private:
    int m_passed = 0;
    int m_failed = 0;
};
