#pragma once

#include "BenchHome.h"

#include <QByteArray>
#include <QString>

// What the end-to-end tests see on a board's serial port after an upload: opening the port resets the
// board, so what it says is what the image on its chip says after a fresh start.

// Listens on board `number`'s port until it says `expected` or `timeoutMs` has passed, and returns all it
// said; the test fails, naming the board and what it said instead, when `expected` never came.
QByteArray expectBoardToSay(const BenchHome& home, int number, const QByteArray& expected,
                            int timeoutMs = 15000);

// The same for the greeting of the bench firmware of `marker`: board `number` runs that image.
void expectBoardRunning(const BenchHome& home, int number, const QString& marker, int timeoutMs = 15000);
