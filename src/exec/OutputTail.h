#pragma once

#include <QString>
#include <QStringView>

// The end of a stream of text, kept within a bound: callers that read a run's output when it is over
// (an error message, a board list) need its end, and the console already holds all of it. What is
// kept starts at a line's beginning when one is near the cut, and never splits a character, whatever
// the chunks the text came in.
class OutputTail
{
public:
    explicit OutputTail(qsizetype limit)
        : m_limit(qMax<qsizetype>(limit, 1))
    {}

    void append(QStringView text);

    // At most `limit` characters: the whole stream while it fits.
    QString text() const;
    // How many characters came before text().
    qsizetype leftOut() const { return m_dropped + cut(); }

private:
    qsizetype cut() const;

    qsizetype m_limit;
    // The stream's end, between `limit` and twice that once anything was dropped, so appending stays
    // linear; the final cut is made when the text is read.
    QString m_kept;
    qsizetype m_dropped = 0;
};
