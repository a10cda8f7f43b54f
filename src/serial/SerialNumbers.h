#pragma once

#include "serial/SerialAssignment.h"
#include "serial/SerialNumberScheme.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// A station's serial numbers: the pool of its scheme and record folder, a fresh assignment for each job,
// the settling of each once its job has ended, and how many numbers are left. The disk is read and written
// on workers; the answers come back on this object's thread.
class SerialNumbers : public QObject
{
    Q_OBJECT

public:
    explicit SerialNumbers(QObject* parent = nullptr);

    // None: boards get no numbers.
    void setScheme(const std::optional<SerialNumberScheme>& scheme, const QString& recordFolder);
    const std::optional<SerialNumberScheme>& scheme() const { return m_scheme; }

    // For a job about to start; null while boards get no numbers.
    std::shared_ptr<SerialAssignment> assign() const;
    // Whether `assignment` was handed out by the pool of the scheme set now, not one given up since.
    bool isCurrent(const std::shared_ptr<SerialAssignment>& assignment) const
    {
        return assignment && m_pool && assignment->pool() == m_pool;
    }
    // The job of `assignment` has ended as `settlement` says.
    void settle(const std::shared_ptr<SerialAssignment>& assignment, SerialAssignment::Settlement settlement);
    // Reads the counts again (a number was reserved).
    void refresh();

    // How many numbers the pool has left; none while unknown or boards get no numbers.
    std::optional<qint64> left() const { return m_left; }
    // The pool could not be read the last time it was counted.
    bool isUnreadable() const { return m_unreadable; }

Q_SIGNALS:
    void leftChanged();
    // The pool could not be read or written: why, for the console and an alert.
    void failed(const QString& error);

private:
    void apply(const std::shared_ptr<SerialPool>& pool, const SerialPool::Counts& counts,
               const std::optional<QString>& error);

    std::optional<SerialNumberScheme> m_scheme;
    QString m_recordFolder;
    std::shared_ptr<SerialPool> m_pool;
    std::optional<qint64> m_left;
    bool m_unreadable = false;
};
