#pragma once

#include <QString>
#include <optional>

// The upload record written out for a spreadsheet, as CSV or as a spreadsheet file (.xlsx). The record is
// only read if it is a regular file, and the export only written to a regular file or a new one: a pipe, a
// device or a folder in either place is refused at once, never waited on.
namespace UploadRecordExport {

enum class Format
{
    Csv,
    Spreadsheet,
};

// The spreadsheet file for a name ending in ".xlsx" (in any case), CSV for any other.
Format formatOf(const QString& path);

struct Exported
{
    // Why nothing was exported, in words for the operator; nothing when the export was written.
    std::optional<QString> error;
    // Lines of the record that hold something, and how many of them could not be read (left out).
    int lines = 0;
    int unreadableLines = 0;
    // The number of the first line that could not be read (from 1); 0 when every line was read.
    int firstUnreadableLine = 0;

    bool isPartial() const { return !error && unreadableLines > 0; }
};

// Writes the record at `recordPath` to `targetPath` in `format` (atomically: a file half written never
// replaces an older one). No record yet is an empty record: the header alone.
Exported toFile(const QString& recordPath, const QString& targetPath, Format format);

} // namespace UploadRecordExport
