#pragma once

#include "station/UploadJobTableModel.h"

#include <QTreeView>
#include <QUuid>
#include <optional>

class UploadJob;

// Shows the rows of the uploads, with a "Cancel" button on each row still running and on no other. Every
// column shown shows its words whole: where the width is short, a long port is shortened at its start,
// then the serial number, the board and the slot are left out, in that order; the result takes the rest.
// A new row scrolls into view. Selecting a row asks to see that upload's transcript; no selection, the
// window's own.
class UploadJobTable : public QTreeView
{
    Q_OBJECT

public:
    using Column = UploadJobTableModel::Column;
    static constexpr Column PortColumn = UploadJobTableModel::PortColumn;
    static constexpr Column SlotColumn = UploadJobTableModel::SlotColumn;
    static constexpr Column BoardColumn = UploadJobTableModel::BoardColumn;
    static constexpr Column SerialNumberColumn = UploadJobTableModel::SerialNumberColumn;
    static constexpr Column FlashedSerialColumn = UploadJobTableModel::FlashedSerialColumn;
    static constexpr Column ProgressColumn = UploadJobTableModel::ProgressColumn;
    static constexpr Column TimeColumn = UploadJobTableModel::TimeColumn;
    static constexpr Column ResultColumn = UploadJobTableModel::ResultColumn;
    static constexpr Column CancelColumn = UploadJobTableModel::CancelColumn;

    explicit UploadJobTable(UploadJobTableModel& rows, QWidget* parent = nullptr);

    // The job of the selected row, or null.
    UploadJob* selectedJob() const;
    // The text of the row on `port` in `column`; empty when there is no such row.
    QString cellText(const QString& port, Column column) const;
    // The Cancel button of the row on `port`; null when the row has none (it ended) or there is no row.
    QWidget* cancelButton(const QString& port) const;
    // The Cancel buttons shown, row by row.
    QList<QWidget*> cancelButtons() const;

    QSize sizeHint() const override;

protected:
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void updateGeometries() override;
    void contextMenuEvent(QContextMenuEvent* event) override;

Q_SIGNALS:
    void selectedJobChanged(UploadJob* job);
    // The operator asked for the menu of a row (the mouse's right button or the keyboard's menu key).
    void jobMenuRequested(const UploadJob* job, const QPoint& globalPosition);

private:
    void showCancels();
    void fitHeight();
    void fitColumns();
    int wantedWidth(int column) const;

    UploadJobTableModel& m_rows;
    // The board whose selected row is being replaced by its next upload's: that row is selected again.
    std::optional<QUuid> m_reselect;
    int m_rowHeight = 0;
    int m_cancelWidth = 0;
    bool m_fitting = false;
};
