#pragma once

#include "core/UploadProgress.h"
#include "ui/StateColors.h"

#include <QColor>
#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;

// The upload's progress under the upload button: a mark, one bar for the whole upload (writing fills its
// first half, verifying the second, and it never moves back), the phase in words with its own percent
// ("Verifying 40 %") and the time since the upload began (m:ss). It shows what it is told and knows
// nothing of processes.
class UploadProgressBar : public QWidget
{
    Q_OBJECT

public:
    enum class Look
    {
        Idle,      // no upload yet: empty
        Waiting,   // the upload began but no phase yet: the bar is indeterminate
        Running,   // a phase under way
        Succeeded, // full, green, ticked
        Failed,    // stopped where it failed, red, crossed
    };

    // Milliseconds of a monotonic clock; tests set their own.
    using Clock = std::function<qint64()>;

    static QColor successColor() { return StateColors::success(); }
    static QColor failureColor() { return StateColors::failure(); }

    explicit UploadProgressBar(QWidget* parent = nullptr);

    void setClock(Clock clock);

    // An upload begins: indeterminate until its first phase, the time counting from 0:00.
    void start();
    // What the output says now; the first phase makes the bar determinate.
    void setProgress(const UploadProgress& progress);
    // The upload ended. The time stops; the bar turns full and green, or stays where it was and turns red.
    void finish(bool succeeded);
    // Back to empty, as before any upload.
    void reset();

    Look look() const { return m_look; }
    // Where the bar stands, 0 to 100.
    int barPercent() const { return m_barPercent; }
    const UploadProgress& progress() const { return m_progress; }

private:
    void showElapsed();
    void render();

    QLabel* m_mark;
    QProgressBar* m_bar;
    QLabel* m_phase;
    QLabel* m_elapsed;
    QTimer m_ticker;
    Clock m_clock;
    qint64 m_startedAt = 0;
    Look m_look = Look::Idle;
    UploadProgress m_progress;
    int m_barPercent = 0;
};
