#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QTimer>
#include <functional>

struct BoardIdentity;

class UploadJob;
class UploadJobList;

// The rows of the uploads: one per job of the list in port order, with port, board name, USB serial
// number, the serial number flashed into it, phase and percent, time and result. The time of running rows
// counts on by itself.
class UploadJobTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        PortColumn,
        // The slot's name, else its USB path.
        SlotColumn,
        BoardColumn,
        SerialNumberColumn,
        // The serial number written into the board's image; empty when boards get none.
        FlashedSerialColumn,
        ProgressColumn,
        TimeColumn,
        ResultColumn,
        // Where a view puts the row's Cancel; no text of its own.
        CancelColumn,
        ColumnCount
    };
    enum Role
    {
        // How the row's upload ended, an UploadOutcome; none while it has not.
        OutcomeRole = Qt::UserRole,
        // Whether the row's upload still runs.
        RunningRole,
        // Whether the row's board waits: for a retry, its turn or the changed image.
        WaitingRole,
    };

    // `slotLabel`: how a board's slot is shown (the station's names); without one, the USB path.
    using SlotLabel = std::function<QString(const BoardIdentity&)>;
    explicit UploadJobTableModel(UploadJobList& jobs, QObject* parent = nullptr);
    void setSlotLabel(SlotLabel label);
    // What an ended row says while its board waits to be flashed again (the station's waitingText()):
    // that text in place of how it went. Call waitingChanged() when it may say otherwise.
    using WaitingText = std::function<QString(const UploadJob&)>;
    void setWaitingText(WaitingText text);
    void waitingChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    UploadJob* jobAt(int row) const { return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr; }
    // The row of `job`, or -1.
    int rowOf(const UploadJob* job) const;
    // The row of the job on `port`, or -1.
    int rowOfPort(const QString& port) const;

    // "m:ss".
    static QString minutesAndSeconds(qint64 milliseconds);
    // Some row has a serial number flashed into its board.
    bool hasFlashedSerials() const;

private:
    void addRow(UploadJob* job);
    void removeRows(const QList<UploadJob*>& jobs);
    void rowChanged(const UploadJob* job, int firstColumn = 0, int lastColumn = ColumnCount - 1);
    void tick();

    UploadJobList& m_jobs;
    QList<UploadJob*> m_rows;
    QTimer m_ticker;
    SlotLabel m_slotLabel;
    WaitingText m_waitingText;
};
