#pragma once

#include "core/UploadOutcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <optional>

// One thing that happened at the station without a window, printed as one line for people or as one
// JSON object for programs. The JSON fields are listed in the README; a field a kind does not use is
// left out.
struct StationEvent
{
    enum class Kind
    {
        JobTaken,       // the run goes by a production job (--job): the first line, with the settings it runs by
        Ready,          // the boards present are known: uploads start (--once) or boards are awaited
        Plugged,        // a board was plugged in
        Unplugged,      // a board was pulled out
        UploadStarted,  // an attempt of an upload began (attempt: 1, then 2... as it is tried again)
        Phase,          // an upload moved on to another phase
        UploadEnded,    // an attempt ended: result, reason when it failed, duration, whether one follows
        ImageConfirmed, // the changed image is used from now on: its size and SHA-256
        Problem,        // the run cannot go on as asked: a refused image, a missing tool or core, no board
        Summary,        // the run ends: how many uploads were done, failed and cancelled
        FleetStore,     // where the record stands with the fleet store (reason: the line; waiting: how many)
    };

    Kind kind = Kind::Problem;
    QDateTime time;
    QString port;
    QString serialNumber;
    QString image;
    int attempt = 0;
    // UploadEnded: the attempt failed and the upload is tried again.
    bool retrying = false;
    // "Writing", "Verifying", ...
    QString phase;
    // UploadEnded: how the attempt ended.
    std::optional<UploadOutcome> outcome;
    // Why an upload failed, or the problem's sentence.
    QString reason;
    // UploadEnded: the serial number written into the board's image; empty when none.
    QString flashedSerial;
    qint64 durationMs = 0;
    // ImageConfirmed: the image now used (its size and SHA-256); Ready: the image's SHA-256.
    qint64 sizeBytes = 0;
    QString sha256;
    int done = 0;
    int failed = 0;
    int cancelled = 0;
    // FleetStore: the record's lines not in the store yet.
    qint64 waiting = 0;
    // Ready: whether uploads start now (--once) rather than when boards are plugged in.
    bool once = false;
    // JobTaken and Ready: the job the station runs by (its name and its file's SHA-256; empty: none), and
    // the flags given beside it ("--retries 2").
    QString jobName;
    QString jobSha256;
    QStringList givenBesideJob;
    // JobTaken: the retries and the record folder the run goes by, the job's or the flags' beside it.
    int retries = 0;
    QString recordFolder;

    // Whether the line for people goes to standard error.
    bool isFailure() const;
    // The line for people, without its line break.
    QString textLine() const;
    // One compact JSON object, without its line break.
    QByteArray jsonLine() const;
    // The name of `kind` in JSON: "job", "ready", "plugged", "unplugged", "started", "phase", "ended",
    // "confirmed", "problem", "summary".
    static QString kindName(Kind kind);
    // How the line for people and JSON's "result" word an outcome: "Done", "Failed", "Cancelled",
    // "Timed out".
    static QString outcomeName(UploadOutcome outcome);
};
Q_DECLARE_METATYPE(StationEvent)
