/*
 * Turns an upload's error text into what the operator reads: one line saying why it failed, and
 * advice on what to check. Both start with UploadCommand::classify, whose two recognised failures
 * get a fixed sentence and no advice. For other errors the reason is picked line by line, from the
 * end of the text backwards, while the advice is chosen by searching the whole text. Nothing is
 * kept between calls.
 */
#include "boards/UploadFailureReason.h"

#include "boards/UploadCommand.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <array>

namespace {

// The tool's and avrdude's closing words: true of every failure, so they say nothing of this one.
bool isSummary(QStringView line)
{
    constexpr std::array<QStringView, 4> summaries{u"Failed uploading:", u"Error during Upload:",
                                                   u"avrdude done", u"avrdude: done"};
    for (const QStringView summary : summaries) {
        if (line.startsWith(summary))
            return true;
    }
    return false;
}

// A line such as "Error during Upload: ..." contains "error" too, so the caller must rule out
// summaries with isSummary() first.
bool tellsWhy(QStringView line)
{
    // A tool ended by a signal did not get to say why: the signal is the reason, whatever came before it.
    constexpr std::array<QStringView, 9> words{u"error",       u"not in sync", u"timeout",
                                               u"not respond", u"can't",       u"cannot",
                                               u"mismatch",    u"no such",     u"ended by signal"};
    for (const QStringView word : words) {
        if (line.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

namespace UploadFailureReason {

QString wholeReason(const QString& error)
{
    switch (UploadCommand::classify(error)) {
    case UploadCommand::Failure::CoreMissing:
        return QCoreApplication::translate("UploadFailureReason", "the Arduino AVR core is not installed");
    case UploadCommand::Failure::ArchitectureMismatch:
        return QCoreApplication::translate("UploadFailureReason",
                                           "the installed AVR core does not run on this processor");
    case UploadCommand::Failure::Other:
        break;
    }
    QStringList lines;
    for (const QString& line : error.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    QString chosen;
    // Searches backwards for the last telling line. With "avrdude: stk500_getsync(): not in sync",
    // "avrdude done." and "Failed uploading: uploading error: exit status 1", the last two are
    // skipped as summaries and the first is chosen.
    for (auto line = lines.crbegin(); line != lines.crend() && chosen.isEmpty(); ++line) {
        if (!isSummary(*line) && tellsWhy(*line))
            chosen = *line;
    }
    for (auto line = lines.crbegin(); line != lines.crend() && chosen.isEmpty(); ++line) {
        if (!isSummary(*line))
            chosen = *line;
    }
    // Only summaries were printed: the last one is better than nothing. Blank text leaves the
    // reason empty.
    if (chosen.isEmpty() && !lines.isEmpty())
        chosen = lines.last();
    // The line is trimmed, so it cannot end at the prefix's space and something is left after the
    // nine characters go.
    if (chosen.startsWith(u"avrdude: "))
        chosen.remove(0, 9);
    return chosen;
}

QString whatToCheck(const QString& error)
{
    const auto says = [&error](std::initializer_list<QStringView> words) {
        return std::ranges::any_of(
            words, [&error](QStringView word) { return error.contains(word, Qt::CaseInsensitive); });
    };
    if (UploadCommand::classify(error) != UploadCommand::Failure::Other)
        return QString();
    if (says({u"verification error", u"verification mismatch", u"content mismatch"}))
        return QCoreApplication::translate(
            "UploadFailureReason",
            "The board's flash did not read back as it was written. Upload again; if it fails the same way, "
            "the board may be faulty.");
    // Asked before the port errors below: "ser_recv(): programmer is not responding" holds words
    // of both groups and gets this advice.
    if (says({u"not in sync", u"not responding", u"timeout", u"getsync"}))
        return QCoreApplication::translate(
            "UploadFailureReason",
            "Check that the chosen port is the board's, that the USB cable is plugged in firmly and carries "
            "data, and that the board is an Arduino Mega 2560. Then press the board's reset button and "
            "upload "
            "again.");
    if (says({u"ser_open", u"ser_recv", u"ser_send", u"ser_drain", u"can't open device",
              u"Input/output error", u"Device or resource busy"}))
        return QCoreApplication::translate("UploadFailureReason",
                                           "Check that the board is plugged in and that no other program (a "
                                           "serial monitor) has its port open.");
    return QString();
}

QString shortReason(const QString& error, qsizetype maxLength)
{
    QString chosen = wholeReason(error);
    // The ellipsis counts towards the limit: with 90, a reason of 120 characters keeps 89 at most,
    // fewer if the cut leaves spaces at the end. `maxLength` must be at least 1, as first() takes
    // no negative count.
    if (chosen.size() > maxLength)
        chosen = chosen.first(maxLength - 1).trimmed() + u'…';
    return chosen;
}

} // namespace UploadFailureReason
