/*
 * Draws one upload's progress as a small state machine held in m_look: start() opens it,
 * setProgress() moves it from waiting to running, finish() closes it and reset() empties it. Each
 * of these changes the fields first and then calls render(), which sets up the widgets again from
 * them, while a timer refreshes the elapsed time in between. Reports and endings outside a running
 * upload are ignored, so start() has to come first.
 */
#include "ui/UploadProgressBar.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

namespace {

// The value counts from the clock's own reference point, so it means nothing alone; only the
// difference between two readings is used.
qint64 monotonicMilliseconds()
{
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}

// Whole seconds, rounded down, and no hours: 65999 ms gives "1:05" and 3725000 ms gives "62:05". A
// negative span shows as "0:00".
QString minutesAndSeconds(qint64 milliseconds)
{
    const qint64 seconds = qMax<qint64>(0, milliseconds) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The colour goes into all three groups, otherwise it would change when the window loses focus or
// the widget is disabled.
void setColor(QWidget& widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette palette = widget.palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, role, color);
    widget.setPalette(palette);
}

} // namespace

UploadProgressBar::UploadProgressBar(QWidget* parent)
    : QWidget(parent)
    , m_mark(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_phase(new QLabel(this))
    , m_elapsed(new QLabel(this))
    , m_clock(&monotonicMilliseconds)
{
    m_mark->setObjectName(QStringLiteral("uploadProgressMark"));
    m_bar->setObjectName(QStringLiteral("uploadProgressBar"));
    m_phase->setObjectName(QStringLiteral("uploadProgressPhase"));
    m_elapsed->setObjectName(QStringLiteral("uploadProgressElapsed"));
    for (QLabel* label : {m_mark, m_phase, m_elapsed})
        label->setTextFormat(Qt::PlainText);
    QFont bold = m_mark->font();
    bold.setBold(true);
    m_mark->setFont(bold);
    // The mark keeps its place while empty, so the bar does not move when the upload ends.
    m_mark->setFixedWidth(qMax(m_mark->fontMetrics().horizontalAdvance(QStringLiteral("✓")),
                               m_mark->fontMetrics().horizontalAdvance(QStringLiteral("✗"))));
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 100);
    // Wide enough for "Verifying failed at 100 %" so the bar does not jump as the words change.
    m_phase->setMinimumWidth(m_phase->fontMetrics().horizontalAdvance(tr("Verifying failed at 100 %")));
    m_elapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_elapsed->setMinimumWidth(m_elapsed->fontMetrics().horizontalAdvance(QStringLiteral("00:00")));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_mark);
    row->addWidget(m_bar, 1);
    row->addWidget(m_phase);
    row->addWidget(m_elapsed);

    connect(&m_ticker, &QTimer::timeout, this, &UploadProgressBar::showElapsed);
    render();
}

// Set it before start(): the start time is a reading of the clock in use then, and a reading of
// another clock cannot be compared with it.
void UploadProgressBar::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void UploadProgressBar::start()
{
    m_look = Look::Waiting;
    m_progress = {};
    m_barPercent = 0;
    m_startedAt = m_clock();
    // The time is shown in whole seconds; a tick more often than that keeps it from lagging by one.
    m_ticker.start(250);
    render();
}

void UploadProgressBar::setProgress(const UploadProgress& progress)
{
    if (m_look != Look::Waiting && m_look != Look::Running)
        return;
    m_progress = progress;
    // A report of 48 after one of 50 leaves the bar at 50; only start() and reset() take it back
    // to 0.
    m_barPercent = std::max(m_barPercent, progress.overallPercent());
    if (progress.phase != UploadProgress::Phase::NotStarted)
        m_look = Look::Running;
    render();
}

void UploadProgressBar::finish(bool succeeded)
{
    if (m_look != Look::Waiting && m_look != Look::Running)
        return;
    showElapsed();
    // render() below writes the time once more. After that neither the timer nor setProgress()
    // touches it, so it stands until start() or reset().
    m_ticker.stop();
    m_look = succeeded ? Look::Succeeded : Look::Failed;
    // With no phase begun the progress stays as it is, and render() words that case itself.
    if (!succeeded && m_progress.phase != UploadProgress::Phase::NotStarted)
        m_progress.state = UploadProgress::State::Failed;
    render();
}

void UploadProgressBar::reset()
{
    m_ticker.stop();
    m_look = Look::Idle;
    m_progress = {};
    m_barPercent = 0;
    render();
}

void UploadProgressBar::showElapsed()
{
    // The idle test comes first because m_startedAt still holds the previous upload's start after
    // reset().
    m_elapsed->setText(m_look == Look::Idle ? QString() : minutesAndSeconds(m_clock() - m_startedAt));
}

void UploadProgressBar::render()
{
    // An empty palette drops the green or red of the last upload, so the looks that set no colour
    // get the inherited ones.
    m_bar->setPalette(QPalette());
    m_mark->setPalette(QPalette());
    m_mark->clear();
    switch (m_look) {
    case Look::Idle:
        // A range of 0 to 0, as set while waiting, makes the bar a busy indicator; the other looks
        // must each restore 0 to 100.
        m_bar->setRange(0, 100);
        m_bar->setValue(0);
        m_phase->clear();
        break;
    case Look::Waiting:
        // Resetting the board and reaching its bootloader take a while nobody can measure.
        m_bar->setRange(0, 0);
        m_phase->setText(m_progress.text());
        break;
    case Look::Running:
        m_bar->setRange(0, 100);
        m_bar->setValue(m_barPercent);
        m_phase->setText(m_progress.text());
        break;
    case Look::Succeeded:
        m_bar->setRange(0, 100);
        m_bar->setValue(100);
        setColor(*m_bar, QPalette::Highlight, successColor());
        m_mark->setText(QStringLiteral("✓"));
        setColor(*m_mark, QPalette::WindowText, successColor());
        m_phase->setText(tr("Done"));
        break;
    case Look::Failed:
        m_bar->setRange(0, 100);
        m_bar->setValue(m_barPercent);
        setColor(*m_bar, QPalette::Highlight, failureColor());
        m_mark->setText(QStringLiteral("✗"));
        setColor(*m_mark, QPalette::WindowText, failureColor());
        if (m_progress.phase == UploadProgress::Phase::NotStarted)
            m_phase->setText(tr("Failed before writing began"));
        else if (m_progress.phase == UploadProgress::Phase::Done)
            m_phase->setText(tr("Upload failed"));
        else if (m_progress.phase == UploadProgress::Phase::Checking)
            m_phase->setText(tr("Boot check failed"));
        else
            m_phase->setText(m_progress.text());
        break;
    }
    showElapsed();
}
