#pragma once

#include "job/ProductionJob.h"

#include <QByteArray>
#include <QString>
#include <variant>

// A production job's file (.vfjob): one JSON object whose fields engineers, scripts and other tools
// write, so every field is checked and any other refused. A refusal is one sentence naming the file and
// the field (as "timeLimits.silenceSeconds", "serialNumbers.address"), or the image and both SHA-256s
// when they differ. The sections "serialNumbers", "bootCheck" and "fleetStore" are read by their own
// fromJobSection; absent or {} is off.
namespace JobFile {

// Larger than any job an engineer writes: a bigger file is not read.
inline constexpr qint64 sizeLimit = 1024 * 1024;

// Reads the job at `path` and checks the image it names against its SHA-256. Blocking: it reads the
// image (bounded by the image size limit), so the window calls it off the GUI thread.
std::variant<ProductionJob, QString> read(const QString& path);
// The job in `bytes`, as read from `path` (relative paths, the serial number file's too, are taken from
// its folder and made full); the image is not looked at.
std::variant<ProductionJob, QString> parse(const QByteArray& bytes, const QString& path);
// The file's text for `job` saved at `path`: an image or a serial number file in the job file's folder or
// below it is named relative to it, so the folder can move as a whole.
QByteArray toJson(const ProductionJob& job, const QString& path);
// Writes `job` to `path` atomically: the job as saved (with its file's SHA-256), or why it could not be.
std::variant<ProductionJob, QString> write(const ProductionJob& job, const QString& path);

} // namespace JobFile
