#pragma once

#include "exec/Utf8StreamDecoder.h"

#include <QByteArrayView>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>

// Reads what a board prints on its serial port, as the bytes come: decodes them (a character split
// across reads is joined, invalid bytes become U+FFFD), frames lines ("\n", "\r\n" even split across
// reads, a lone "\r"), and matches each whole line against the boot check's expression. Everything read
// comes back as console text, each line marked as the board's; what it keeps of a line for matching and
// for the failure's last lines is bounded, so a board that never ends a line costs nothing more.
class BootLineReader
{
public:
    // Longer lines are matched and kept as their first maxLineLength characters; the console gets all.
    static constexpr qsizetype maxLineLength = 4096;
    // How many of the board's last lines a failure tells.
    static constexpr qsizetype lastLineCount = 3;
    // What each of the board's lines begins with in the console.
    static QString linePrefix() { return QStringLiteral("board> "); }

    explicit BootLineReader(QRegularExpression expression);

    struct Read
    {
        // The bytes as console lines, each begun with linePrefix(), ends of line as "\n".
        QString console;
        // The first line that matched, if one did in this read (cut to maxLineLength).
        std::optional<QString> matched;
    };

    Read feed(QByteArrayView bytes);
    // The port is closed: a character left unfinished shows as U+FFFD, and a last line without its end
    // is matched as a line.
    Read finish();

    // The last lines that held something, oldest first: a line still open counts.
    QStringList lastLines() const;
    bool hasMatched() const { return m_matched.has_value(); }
    const std::optional<QString>& matchedLine() const { return m_matched; }

private:
    void take(QStringView text, Read& read);
    void endLine(Read& read);

    QRegularExpression m_expression;
    Utf8StreamDecoder m_decoder;
    QString m_line;
    bool m_lineOpen = false;
    bool m_afterCarriageReturn = false;
    QStringList m_last;
    std::optional<QString> m_matched;
};
