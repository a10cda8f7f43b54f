#pragma once

#include "core/ArduinoBoard.h"

#include <QList>
#include <QString>
#include <QStringView>

// Reads `arduino-cli board list` output as it streams, line by line (lines end at "\n" only), and
// keeps only the rows that describe USB serial boards: however long the listing, nothing of it is
// lost and little of it is kept.
class BoardListReader
{
public:
    void feed(QStringView chunk);
    // The stream is over: an unfinished last line counts too.
    void finish();

    // In listing order, each with a new id.
    const QList<ArduinoBoard>& boards() const { return m_boards; }

private:
    void readLine();
    bool lineCannotBeABoard();

    QList<ArduinoBoard> m_boards;
    QString m_line;
    // The rest of the current line is skipped: its start already shows it is no board's row.
    bool m_skipping = false;
    // The current line's port is complete and names a USB serial device: the line is kept whole.
    bool m_mayBeABoard = false;
};
