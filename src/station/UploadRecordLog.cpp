/*
 * Appends one upload record as a JSON line and reports success only once the system has flushed
 * it. append() makes the folder, opens the file, writes, flushes and closes it, and flushes the
 * folder as well if the file is new; the first step that fails returns its reason. The object
 * holds nothing but the folder path, so a copy can do the work on another thread.
 */
#include "station/UploadRecordLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A new file's name is only durable once its folder is flushed too.
std::optional<QString> flushFolder(const QString& folder)
{
    // O_DIRECTORY makes the open fail on anything but a folder; O_CLOEXEC keeps the descriptor out
    // of programs started meanwhile.
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return qt_error_string(errno);
    const int result = ::fsync(descriptor);
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    ::close(descriptor);
    return result == 0 ? std::nullopt : std::optional(qt_error_string(error));
}

} // namespace

UploadRecordLog::UploadRecordLog(const QString& folder)
    : m_folder(folder)
{}

QString UploadRecordLog::filePath() const
{
    return QDir(m_folder).filePath(fileName());
}

std::optional<QString> UploadRecordLog::append(const UploadRecord& record) const
{
    const QString path = filePath();
    if (!QDir().mkpath(m_folder))
        return QCoreApplication::translate("UploadRecordLog",
                                           "Could not create the folder of the upload record %1")
            .arg(QDir::toNativeSeparators(m_folder));

    // Asked before open(), which creates the file; afterwards the answer would be yes even for a
    // new one.
    const bool existed = QFileInfo::exists(path);
    QFile file(path);
    // Unbuffered: the line goes to the descriptor in one write() rather than through Qt's buffer.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return QCoreApplication::translate("UploadRecordLog", "Could not open the upload record %1: %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());

    const QByteArray line = record.toJsonLine();
    const qint64 written = file.write(line);
    // -1 means the write failed; a smaller count, say 120 of 300 bytes, means only the start of
    // the line went out.
    if (written != line.size()) {
        // A short write leaves part of a line; there is nothing safe to undo with other writers about.
        return written < 0 ? QCoreApplication::translate("UploadRecordLog",
                                                         "Could not write to the upload record %1: %2")
                                 .arg(QDir::toNativeSeparators(path), file.errorString())
                           : QCoreApplication::translate(
                                 "UploadRecordLog",
                                 "Could not write to the upload record %1: only %2 of %3 bytes were written")
                                 .arg(QDir::toNativeSeparators(path))
                                 .arg(written)
                                 .arg(line.size());
    }
    if (::fsync(file.handle()) != 0)
        return QCoreApplication::translate("UploadRecordLog",
                                           "Could not flush the upload record %1 to disk: %2")
            .arg(QDir::toNativeSeparators(path), qt_error_string(errno));
    file.close();
    // close() returns nothing, so a failure shows only in error().
    if (file.error() != QFileDevice::NoError)
        return QCoreApplication::translate("UploadRecordLog", "Could not close the upload record %1: %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    // Appending to an existing file leaves its folder entry as it was, so only the first line
    // needs the second flush.
    if (!existed) {
        if (const std::optional<QString> error = flushFolder(m_folder))
            return QCoreApplication::translate(
                       "UploadRecordLog", "Could not flush the folder of the upload record %1 to disk: %2")
                .arg(QDir::toNativeSeparators(m_folder), *error);
    }
    return std::nullopt;
}
