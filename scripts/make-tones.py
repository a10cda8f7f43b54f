#!/usr/bin/env python3
# Writes the operator view's two short tones (src/app/sounds/): a rising two-note chime for a pass and a
# low double buzz for a failure, 16-bit mono at 22.05 kHz, so that the two are told apart without looking.
import math, struct, wave, pathlib

RATE = 22050
folder = pathlib.Path(__file__).resolve().parent.parent / "src/app/sounds"


def tone(frequency, seconds, volume=0.5, square=False):
    samples = []
    count = int(RATE * seconds)
    for n in range(count):
        # Short fades at both ends: no click.
        envelope = min(1.0, n / (0.005 * RATE), (count - n) / (0.01 * RATE))
        wave_value = math.sin(2 * math.pi * frequency * n / RATE)
        if square:
            wave_value = 0.6 if wave_value >= 0 else -0.6
        samples.append(int(32767 * volume * envelope * wave_value))
    return samples


def silence(seconds):
    return [0] * int(RATE * seconds)


def write(name, samples):
    with wave.open(str(folder / name), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(struct.pack("<%dh" % len(samples), *samples))


write("pass.wav", tone(880, 0.09) + tone(1320, 0.14))
write("fail.wav", tone(220, 0.16, square=True) + silence(0.05) + tone(220, 0.16, square=True))
