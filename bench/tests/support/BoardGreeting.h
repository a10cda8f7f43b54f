#pragma once

#include "BenchHome.h"

#include <QByteArray>
#include <QString>
#include <source_location>

// What the end-to-end tests see on a board's serial port after an upload: opening the port resets the
// board, so what it says is what the image on its chip says after a fresh start.

// Listens on board `number`'s port until it says `expected` or `timeoutMs` has passed, and returns all it
// said; the test fails, naming the board, what it said instead and the line of the test that asked, when
// `expected` never came.
QByteArray expectBoardToSay(const BenchHome& home, int number, const QByteArray& expected,
                            int timeoutMs = 15000,
                            std::source_location asker = std::source_location::current());

// The same for the greeting of the bench firmware of `marker`: board `number` runs that image.
void expectBoardRunning(const BenchHome& home, int number, const QString& marker, int timeoutMs = 15000,
                        std::source_location asker = std::source_location::current());
