#pragma once

#include <QTimer>
#include <QTreeWidget>

class UploadJob;
class UploadJobList;

// One row per upload of the job list: port, board name, USB serial number, phase and percent, time and
// result, with a "Cancel" button on the rows still running. Selecting a row asks to see that upload's
// transcript; no selection, the window's own.
class UploadJobTable : public QTreeWidget
{
    Q_OBJECT

public:
    enum Column
    {
        PortColumn,
        BoardColumn,
        SerialNumberColumn,
        ProgressColumn,
        TimeColumn,
        ResultColumn,
        CancelColumn,
        ColumnCount
    };

    explicit UploadJobTable(UploadJobList& jobs, QWidget* parent = nullptr);

    // The job of the selected row, or null.
    UploadJob* selectedJob() const;
    // The row of `job`, or null.
    QTreeWidgetItem* rowOf(const UploadJob* job) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void selectedJobChanged(UploadJob* job);

private:
    void addRow(UploadJob* job);
    void removeRows(const QList<UploadJob*>& jobs);
    void showJob(UploadJob* job);
    void tick();

    UploadJobList& m_jobs;
    QTimer m_ticker;
    int m_rowHeight = 0;
};
