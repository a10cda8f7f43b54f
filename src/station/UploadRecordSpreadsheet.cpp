#include "station/UploadRecordSpreadsheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <memory>
#include <xlsxwriter.h>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("UploadRecordSpreadsheet", text);
}

// What a spreadsheet cell holds at most.
constexpr qsizetype longestCellText = 32767;

struct WorkbookCloser
{
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

QString couldNotWrite(const QString& path, const QString& why)
{
    return tr("%1 could not be written: %2").arg(QDir::toNativeSeparators(path), why);
}

// Fills the workbook; nothing when every cell went in.
std::optional<QString> fill(lxw_workbook* workbook, const QList<UploadRecord>& records)
{
    lxw_worksheet* const sheet = workbook_add_worksheet(workbook, "Uploads");
    if (!sheet)
        return tr("the sheet could not be made");
    lxw_format* const header = workbook_add_format(workbook);
    format_set_bold(header);
    const QStringList names = UploadRecord::fieldNames();
    for (qsizetype column = 0; column < names.size(); ++column)
        worksheet_write_string(sheet, 0, lxw_col_t(column), names.at(column).toUtf8().constData(), header);
    worksheet_freeze_panes(sheet, 1, 0);

    for (qsizetype row = 0; row < records.size(); ++row) {
        if (row + 1 >= LXW_ROW_MAX)
            return tr("the record has more uploads than a sheet has rows");
        const QList<QJsonValue> values = records.at(row).fieldValues();
        for (qsizetype column = 0; column < values.size(); ++column) {
            const QJsonValue& value = values.at(column);
            const auto cellRow = lxw_row_t(row + 1);
            const auto cellColumn = lxw_col_t(column);
            lxw_error error = LXW_NO_ERROR;
            if (value.isDouble()) {
                error = worksheet_write_number(sheet, cellRow, cellColumn, value.toDouble(), nullptr);
            } else if (value.isString() && !value.toString().isEmpty()) {
                if (value.toString().size() > longestCellText)
                    return tr("upload %1 has a %2 longer than a spreadsheet cell takes (%3 characters); the "
                              "CSV export keeps it whole")
                        .arg(row + 1)
                        .arg(names.at(column))
                        .arg(longestCellText);
                // A string cell is text whatever it looks like: never a number, never a formula.
                error = worksheet_write_string(sheet, cellRow, cellColumn,
                                               value.toString().toUtf8().constData(), nullptr);
            }
            if (error != LXW_NO_ERROR)
                return QString::fromUtf8(lxw_strerror(error));
        }
    }
    // Wide enough for a time, a port and a name at a glance; the hash and the paths are read in their cells.
    worksheet_set_column(sheet, 0, lxw_col_t(names.size() - 1), 16, nullptr);
    return std::nullopt;
}

} // namespace

namespace UploadRecordSpreadsheet {

std::optional<QString> write(const QString& path, const QList<UploadRecord>& records)
{
    // Written beside the target, then put in its place in one rename: a half-written file never replaces
    // an older one.
    const QFileInfo target(path);
    QTemporaryFile temporary(
        target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!temporary.open())
        return couldNotWrite(path, temporary.errorString());
    const QString temporaryPath = temporary.fileName();
    // As readable as a file the operator saves anywhere else.
    temporary.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    temporary.close();

    lxw_workbook_options options{};
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(
        workbook_new_opt(QFile::encodeName(temporaryPath).constData(), &options));
    if (!workbook)
        return couldNotWrite(path, tr("the workbook could not be made"));
    if (const std::optional<QString> error = fill(workbook.get(), records)) {
        workbook.reset();
        return couldNotWrite(path, *error);
    }
    const lxw_error closed = workbook_close(workbook.release());
    if (closed != LXW_NO_ERROR)
        return couldNotWrite(path, QString::fromUtf8(lxw_strerror(closed)));
    if (std::rename(QFile::encodeName(temporaryPath).constData(), QFile::encodeName(path).constData()) != 0)
        return couldNotWrite(path, qt_error_string(errno));
    // Renamed: nothing left for the temporary file to remove.
    temporary.setAutoRemove(false);
    return std::nullopt;
}

} // namespace UploadRecordSpreadsheet
