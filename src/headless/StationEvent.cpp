/*
 * Renders one StationEvent as a line of text for people or as a JSON object for programs, and
 * tells whether it counts as a failure. The event's kind decides which fields are used. The
 * sentences of the text form go through translation, while the names of kinds and outcomes are
 * fixed words. The JSON form starts with kind and time, adds the shared fields that hold
 * something, then those belonging to the kind.
 */
#include "headless/StationEvent.h"

#include "station/UploadRecord.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("StationEvent", text);
}

// Rounds to one decimal, with a point in every locale: 12340 ms gives "12.3".
QString seconds(qint64 durationMs)
{
    return QString::number(double(durationMs) / 1000.0, 'f', 1);
}

// "2026-03-01T09:30:05.250+01:00": the record's spelling of a time (its offset always spelled out, never
// "Z"), with milliseconds.
QString timeWithOffset(const QDateTime& time)
{
    const QString seconds = UploadRecord::isoTimeWithOffset(time);
    // The offset is the last six characters, as in "+01:00". For "2026-03-01T09:30:05+01:00", 25
    // characters long, the cut falls at 19 and the milliseconds go in between. A time ending in
    // "Z" would be cut in the wrong place.
    const qsizetype offset = seconds.size() - 6;
    return seconds.first(offset) + time.toString(QStringLiteral(".zzz")) + seconds.sliced(offset);
}

QString boardName(const StationEvent& event)
{
    return event.serialNumber.isEmpty() ? event.port
                                        : tr("%1 (serial number %2)").arg(event.port, event.serialNumber);
}

} // namespace

// An ended upload is a failure unless its outcome is Done, so a cancelled one counts, and so does
// one without an outcome, since an empty optional equals no value. A fleet store event counts only
// while something is still waiting.
bool StationEvent::isFailure() const
{
    return kind == Kind::Problem || (kind == Kind::UploadEnded && outcome != UploadOutcome::Done) ||
           (kind == Kind::FleetStore && waiting > 0);
}

QString StationEvent::outcomeName(UploadOutcome outcome)
{
    // Programs read these words: they are never translated.
    switch (outcome) {
    case UploadOutcome::Done:
        return QStringLiteral("Done");
    case UploadOutcome::Cancelled:
        return QStringLiteral("Cancelled");
    case UploadOutcome::TimedOut:
        return QStringLiteral("Timed out");
    case UploadOutcome::Failed:
        break;
    }
    return QStringLiteral("Failed");
}

// Gives the word in the JSON "event" field. Summary leaves the switch by break, so the function
// also has a return for a value outside the cases.
QString StationEvent::kindName(Kind kind)
{
    switch (kind) {
    case Kind::JobTaken:
        return QStringLiteral("job");
    case Kind::Ready:
        return QStringLiteral("ready");
    case Kind::Plugged:
        return QStringLiteral("plugged");
    case Kind::Unplugged:
        return QStringLiteral("unplugged");
    case Kind::UploadStarted:
        return QStringLiteral("started");
    case Kind::Phase:
        return QStringLiteral("phase");
    case Kind::UploadEnded:
        return QStringLiteral("ended");
    case Kind::ImageConfirmed:
        return QStringLiteral("confirmed");
    case Kind::Problem:
        return QStringLiteral("problem");
    case Kind::FleetStore:
        return QStringLiteral("fleet");
    case Kind::Summary:
        break;
    }
    return QStringLiteral("summary");
}

QString StationEvent::textLine() const
{
    switch (kind) {
    case Kind::JobTaken: {
        // The values go in through a single arg() call, so a "%1" inside a job or file name is not
        // taken for a placeholder. That is why retries becomes a string first. Hashes are cut to
        // 12 digits here; the JSON form has them in full.
        const QString job = tr("Job \"%1\" (job file SHA-256 %2): %3 (SHA-256 %4), retries %5, record in %6")
                                .arg(jobName, jobSha256.left(12), image, sha256.left(12),
                                     QString::number(retries), recordFolder);
        return givenBesideJob.isEmpty()
                   ? job
                   : tr("%1; given beside the job: %2").arg(job, givenBesideJob.join(u", "));
    }
    case Kind::Ready: {
        const QString ready =
            once ? tr("Uploading %1 to the boards present").arg(image)
                 : tr("Station ready: every board plugged in from now on gets %1").arg(image);
        // Without a job the line ends here; otherwise the job's name and hash follow, then the
        // flags given beside it.
        if (jobName.isEmpty())
            return ready;
        const QString byJob =
            tr("%1, by the job \"%2\" (job file SHA-256 %3)").arg(ready, jobName, jobSha256.left(12));
        return givenBesideJob.isEmpty()
                   ? byJob
                   : tr("%1; given beside the job: %2").arg(byJob, givenBesideJob.join(u", "));
    }
    case Kind::Plugged:
        return tr("Plugged in: %1").arg(boardName(*this));
    case Kind::Unplugged:
        return tr("Unplugged: %1").arg(boardName(*this));
    case Kind::UploadStarted:
        // The serial number was told when the board was plugged in.
        return attempt > 1 ? tr("%1: uploading %2 (attempt %3)").arg(port, image).arg(attempt)
                           : tr("%1: uploading %2").arg(port, image);
    case Kind::Phase:
        return tr("%1: %2").arg(port, phase);
    case Kind::UploadEnded: {
        const QString result = outcome ? outcomeName(*outcome) : QString();
        // The line grows in steps, each taking the one before as its %1: "ttyUSB0: Failed after
        // 12.3 s: no answer", then " (serial number 41)", then "; trying again".
        const QString ended =
            reason.isEmpty() ? tr("%1: %2 after %3 s").arg(port, result, seconds(durationMs))
                             : tr("%1: %2 after %3 s: %4").arg(port, result, seconds(durationMs), reason);
        const QString numbered =
            flashedSerial.isEmpty() ? ended : tr("%1 (serial number %2)").arg(ended, flashedSerial);
        return retrying ? tr("%1; trying again").arg(numbered) : numbered;
    }
    case Kind::ImageConfirmed:
        return tr("Using the changed image %1: %2 bytes, SHA-256 %3")
            .arg(image, QString::number(sizeBytes), sha256.left(12));
    // For these two, reason has to hold the whole sentence, as nothing is added to it.
    case Kind::Problem:
    case Kind::FleetStore:
        return reason;
    case Kind::Summary:
        break;
    }
    return tr("Uploads: %1 done, %2 failed, %3 cancelled").arg(done).arg(failed).arg(cancelled);
}

QByteArray StationEvent::jsonLine() const
{
    QJsonObject object{{QStringLiteral("event"), kindName(kind)},
                       {QStringLiteral("time"), timeWithOffset(time)}};
    // Leaves empty strings out, so a reader must take a missing key as "no value". Numbers and
    // flags are inserted directly below, which keeps a 0 or false visible.
    const auto put = [&object](const char* key, const QString& value) {
        if (!value.isEmpty())
            object.insert(QLatin1String(key), value);
    };
    put("port", port);
    put("serialNumber", serialNumber);
    put("image", image);
    put("phase", phase);
    if (outcome)
        put("result", outcomeName(*outcome));
    put("reason", reason);
    put("flashedSerial", flashedSerial);
    put("sha256", sha256);
    switch (kind) {
    case Kind::JobTaken:
        put("job", jobName);
        put("jobSha256", jobSha256);
        put("recordFolder", recordFolder);
        object.insert(QStringLiteral("retries"), retries);
        if (!givenBesideJob.isEmpty())
            object.insert(QStringLiteral("givenBesideJob"), QJsonArray::fromStringList(givenBesideJob));
        break;
    case Kind::Ready:
        object.insert(QStringLiteral("once"), once);
        put("job", jobName);
        put("jobSha256", jobSha256);
        if (!givenBesideJob.isEmpty())
            object.insert(QStringLiteral("givenBesideJob"), QJsonArray::fromStringList(givenBesideJob));
        break;
    case Kind::UploadStarted:
        object.insert(QStringLiteral("attempt"), attempt);
        break;
    case Kind::UploadEnded:
        object.insert(QStringLiteral("attempt"), attempt);
        // A number, not rounded as in the text form: 12340 ms is 12.34 here.
        object.insert(QStringLiteral("seconds"), double(durationMs) / 1000.0);
        // Present only when true; without it, no further attempt was announced.
        if (retrying)
            object.insert(QStringLiteral("retrying"), true);
        break;
    case Kind::ImageConfirmed:
        object.insert(QStringLiteral("bytes"), sizeBytes);
        break;
    case Kind::FleetStore:
        object.insert(QStringLiteral("waiting"), waiting);
        break;
    case Kind::Summary:
        object.insert(QStringLiteral("done"), done);
        object.insert(QStringLiteral("failed"), failed);
        object.insert(QStringLiteral("cancelled"), cancelled);
        break;
    // The remaining kinds are fully told by the shared fields above.
    default:
        break;
    }
    // Compact output holds no line breaks, and those inside strings are escaped, so an event stays
    // on one line. The line end itself is left to the caller.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
