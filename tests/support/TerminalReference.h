#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The lines a terminal leaves for a whole stream, as the console's yardstick: "\n" ends a line, text
// after a "\r" starts the line over, and a "\r" that no text follows changes nothing.
inline QStringList terminalLines(QStringView stream)
{
    QStringList lines;
    QString line;
    bool returned = false;
    for (const QChar c : stream) {
        if (c == u'\n') {
            lines << line;
            line.clear();
            returned = false;
        } else if (c == u'\r') {
            returned = true;
        } else {
            if (returned)
                line.clear();
            returned = false;
            line += c;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}
