#pragma once

#include "core/UploadOutcome.h"
#include "firmware/ImagePatch.h"
#include "serial/SerialPool.h"

#include <QMutex>
#include <QString>
#include <memory>
#include <optional>

// The number of one job's board: reserved from the pool when its first attempt makes the board's copy,
// the same one for every retry, and settled once when the job has ended. The copy is made on a worker,
// the rest is asked on the GUI thread.
class SerialAssignment
{
public:
    explicit SerialAssignment(std::shared_ptr<SerialPool> pool);

    // What becomes of a reserved number once its job has ended.
    enum class Settlement
    {
        // The board holds it.
        Use,
        // Nothing was written to the board: another board may have it.
        Release,
        // The board may hold it: no board ever gets it again.
        Void,
    };
    // Done: used; nothing written (the progress never reached Writing, or the upload was refused):
    // released; anything else: void.
    static Settlement settlementFor(UploadOutcome outcome, bool writingBegan);

    // Reserves the number on the first call, then writes it into `checkedBytes` (blocking).
    ImagePatch patch(const QByteArray& checkedBytes);
    // Records what became of the number (blocking); nothing when none was reserved. Once only.
    std::optional<QString> settle(Settlement settlement);

    // The number's text; empty while none is reserved.
    QString text() const;
    // The pool had no number for this board.
    bool poolEmpty() const;
    const std::shared_ptr<SerialPool>& pool() const { return m_pool; }

    // "Serial number VT-00000042 goes to 0x3D000."
    static QString announcement(const SerialNumberScheme& scheme, quint64 number);

private:
    const std::shared_ptr<SerialPool> m_pool;
    mutable QMutex m_mutex;
    std::optional<quint64> m_number;
    bool m_poolEmpty = false;
    bool m_settled = false;
};
