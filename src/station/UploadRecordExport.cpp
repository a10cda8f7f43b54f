/*
 * Reads the whole upload record into memory, parses it and writes what could be read as CSV or as
 * a spreadsheet file. toFile() leads: it reads the record, looks at the target, parses, then
 * writes, and an error on the way ends the export before the target is written. Lines that cannot
 * be parsed are no error; they are counted and left out.
 */
#include "station/UploadRecordExport.h"

#include "station/UploadRecord.h"
#include "station/UploadRecordCsv.h"
#include "station/UploadRecordLog.h"
#include "station/UploadRecordSpreadsheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Translations are looked up under this context, so a catalogue must hold the texts under the same
// name or they show untranslated.
QString tr(const char* text)
{
    return QCoreApplication::translate("UploadRecordCsv", text);
}

// The text counts only when there is no error; both are empty for a record that does not exist
// yet.
struct ReadRecord
{
    std::optional<QString> error;
    QByteArray text;
};

ReadRecord readRecord(const QString& path)
{
    const auto couldNotRead = [&path](const QString& why) {
        return ReadRecord{tr("%1 could not be read: %2").arg(QDir::toNativeSeparators(path), why), {}};
    };
    if (const std::optional<QString> refusal = UploadRecordLog::notRegularFile(path))
        return couldNotRead(*refusal);
    // Non-blocking, in case a pipe was put there since it was looked at: it is refused, not waited on.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        // No record yet is an empty record.
        if (errno == ENOENT)
            return {};
        return couldNotRead(qt_error_string(errno));
    }
    QFile file;
    // From here the file owns the descriptor and closes it on every return; if it could not take
    // it over, it is closed by hand.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return couldNotRead(file.errorString());
    }
    // Asks about what was really opened, as the path may have changed since the first look. A pipe
    // opens at once in non-blocking mode, so it has to be caught here.
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return couldNotRead(tr("%1 is not a regular file").arg(QDir::toNativeSeparators(path)));
    ReadRecord read;
    read.text = file.readAll();
    // readAll() returns what it got even after a failure, so without this check a record cut short
    // would pass as whole.
    if (file.error() != QFileDevice::NoError)
        return couldNotRead(file.errorString());
    return read;
}

std::optional<QString> writeCsv(const QString& path, const UploadRecord::ReadLines& read)
{
    QByteArray csv = UploadRecordCsv::row(UploadRecord::fieldNames());
    for (const UploadRecord& record : read.records)
        csv += UploadRecordCsv::row(record.fieldTexts());
    // The data goes to a temporary file that takes the target's place on commit(); a return before
    // that leaves an older export untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) < 0 || !file.commit())
        return tr("%1 could not be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    return std::nullopt;
}

} // namespace

namespace UploadRecordExport {

Format formatOf(const QString& path)
{
    return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) ? Format::Spreadsheet : Format::Csv;
}

Exported toFile(const QString& recordPath, const QString& targetPath, Format format)
{
    Exported exported;
    const ReadRecord record = readRecord(recordPath);
    if (record.error) {
        exported.error = record.error;
        return exported;
    }
    if (const std::optional<QString> refusal = UploadRecordLog::notRegularFile(targetPath)) {
        exported.error =
            tr("%1 could not be written: %2").arg(QDir::toNativeSeparators(targetPath), *refusal);
        return exported;
    }
    const UploadRecord::ReadLines read = UploadRecord::readLines(record.text);
    // Set before writing, so the counts are there even when the write fails.
    exported.lines = read.lines;
    exported.unreadableLines = read.unreadableLines;
    exported.firstUnreadableLine = read.firstUnreadableLine;
    exported.error = format == Format::Spreadsheet ? UploadRecordSpreadsheet::write(targetPath, read.records)
                                                   : writeCsv(targetPath, read);
    return exported;
}

} // namespace UploadRecordExport
