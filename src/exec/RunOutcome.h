#pragma once

#include <QMetaType>
#include <QString>

// How a run ended. Exactly one outcome per run.
struct RunOutcome
{
    enum class Kind
    {
        Succeeded,
        Failed,        // exited with a non-zero code
        Signalled,     // ended by a signal it did not ask for
        Cancelled,     // ended because the caller cancelled it
        TimedOut,      // ended by the watchdog
        FailedToStart, // never ran
    };
    enum class Limit
    {
        None,
        Silence, // printed nothing for too long
        Total,   // ran too long in all
    };

    Kind kind = Kind::Succeeded;
    // The exit code (Failed), or the signal number (Signalled).
    int code = 0;
    // Which watchdog limit ended the run (TimedOut).
    Limit limit = Limit::None;
    // The system's description (FailedToStart).
    QString reason;

    bool succeeded() const { return kind == Kind::Succeeded; }
    // The status as a shell reports it: 0, the exit code, or the signal number.
    int status() const { return code; }
    // "ended by signal 11 (Segmentation fault)": a signal by its number and its name.
    static QString signalText(int signalNumber);

    friend bool operator==(const RunOutcome&, const RunOutcome&) = default;
};

Q_DECLARE_METATYPE(RunOutcome)
