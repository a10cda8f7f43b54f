/*
 * Plays one of two short tones for an operator cue, creating each sound effect on first use and
 * reusing it afterwards.
 */
#include "app/OperatorSounds.h"

#include <QSoundEffect>
#include <QUrl>

OperatorSounds::OperatorSounds(QObject* parent)
    : QObject(parent)
{}

OperatorSounds::~OperatorSounds() = default;

void OperatorSounds::play(OperatorCue cue)
{
    QSoundEffect* effect = effectFor(cue);
    effect->stop();
    effect->play();
}

QSoundEffect* OperatorSounds::effectFor(OperatorCue cue)
{
    // A reference to the member itself, so an effect created below is kept there for the next cue.
    QSoundEffect*& effect = cue == OperatorCue::Pass ? m_pass : m_fail;
    if (!effect) {
        effect = new QSoundEffect(this);
        effect->setSource(cue == OperatorCue::Pass ? QUrl(QStringLiteral("qrc:/sounds/pass.wav"))
                                                   : QUrl(QStringLiteral("qrc:/sounds/fail.wav")));
    }
    return effect;
}
