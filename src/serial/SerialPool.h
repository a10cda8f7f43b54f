#pragma once

#include "serial/SerialNumberScheme.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

// The numbers of one scheme and one record folder, kept in a small state file beside the record so that
// every run of the scheme (the window's, a command-line station's) continues one pool. A number is
// reserved before its upload starts, then used (the board has it), released (nothing was written, so
// it may go to another board) or void (the flash may hold it: never handed out again). A reservation
// whose program has ended without settling it (a crash, a power cut) is void once the pool is next
// opened. Every change is made under the state file's lock and on disk (written, flushed, renamed, the
// folder flushed) before it is reported. Each call reads and writes the disk: keep it off the GUI thread.
class SerialPool
{
public:
    SerialPool(SerialNumberScheme scheme, QString recordFolder);

    const SerialNumberScheme& scheme() const { return m_scheme; }
    QString stateFilePath() const;
    // The number file as read: relative paths are the record folder's.
    QString numberFilePath() const;

    struct Reserved
    {
        std::optional<quint64> number;
        // Why no number was reserved: the pool is empty (emptyPoolSentence) or its files cannot be used.
        QString error;
        bool poolEmpty = false;
    };
    Reserved reserve();
    // Each returns why the pool could not record it; nothing when it is on disk.
    std::optional<QString> use(quint64 number);
    std::optional<QString> release(quint64 number);
    std::optional<QString> voidNumber(quint64 number);

    struct Counts
    {
        qint64 left = 0;
        qint64 reserved = 0;
        qint64 used = 0;
        qint64 voided = 0;
        // Why the pool could not be read; the counts are 0 then.
        QString error;
    };
    Counts counts();
    // The void numbers, in the order they became void.
    QList<quint64> voidNumbers();

    // Who reserves: this process, told apart from a later one given the same id.
    void setOwner(const QByteArray& owner) { m_owner = owner; }
    // How long a call waits for another holder of the lock.
    void setLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }

private:
    struct State;
    enum class Settle
    {
        Use,
        Release,
        Void,
    };
    // Whether a call first makes sure no other pool of the folder has handed out numbers this one holds:
    // so before a number is handed out, and when the numbers left are counted.
    enum class Others
    {
        Checked,
        Ignored,
    };
    std::optional<QString> settle(quint64 number, Settle how);
    template <typename Change>
    std::optional<QString> underLock(Change change, Others others = Others::Ignored);

    SerialNumberScheme m_scheme;
    QString m_recordFolder;
    QByteArray m_owner;
    std::chrono::milliseconds m_lockWait{5000};
};
