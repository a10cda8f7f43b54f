#pragma once

#include "station/OperatorCounts.h"

#include <QObject>
#include <functional>
#include <memory>

class QSoundEffect;

// Plays the operator view's cue. Tests put one of their own in its place and note what was played.
using CuePlayer = std::function<void(OperatorCue cue)>;

// The two short tones, from the application's resources. They are loaded when first played; one that
// cannot play (no audio device, no audio system) stays silent, and nothing else happens.
class OperatorSounds : public QObject
{
    Q_OBJECT

public:
    explicit OperatorSounds(QObject* parent = nullptr);
    ~OperatorSounds() override;

    void play(OperatorCue cue);

private:
    QSoundEffect* effectFor(OperatorCue cue);

    QSoundEffect* m_pass = nullptr;
    QSoundEffect* m_fail = nullptr;
};
