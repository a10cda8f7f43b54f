#pragma once

#include <QString>
#include <QStringList>

// How one boot check ended, and the words the operator reads for it.
struct BootCheckResult
{
    enum class Outcome
    {
        Passed,     // a line matched
        NoMatch,    // the time ran out without one
        PortFailed, // the port could not be opened or failed under the check
        Unplugged,  // the board left during the check
        Cancelled,
    };

    Outcome outcome = Outcome::NoMatch;
    // The line that matched; empty unless it passed.
    QString matchedLine;
    // The board's last lines that held something, oldest first.
    QStringList lastLines;
    // The pattern as the operator reads it, {serial} filled in.
    QString pattern;
    int seconds = 0;
    QString port;
    // Why the port failed, as the system said it.
    QString portError;
    qint64 durationMs = 0;

    // How much of each of the board's last lines a failure quotes: the reason goes into an alert and one
    // record field, and the whole lines are in the console.
    static constexpr qsizetype quotedLineLength = 160;

    bool passed() const { return outcome == Outcome::Passed; }
    // Why the job failed, in one line (empty when it passed or was cancelled): "flashed, but the board
    // did not print a line matching <pattern> within N s; its last lines: ...".
    QString failureReason() const;
    // The console's closing line for a check that passed: the matched line.
    QString passedText() const;
};
