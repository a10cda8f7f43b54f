/*
 * Shows a growing transcript in a pane of fixed height, painting about as many rows as fit. The
 * text stays in ConsoleTranscript; the view holds positions into it and a TranscriptLayout that
 * breaks it into rows, and the scroll bar counts rows, not pixels. A text change reaches the
 * layout at once, while the scroll range, following the output and repainting wait for a frame
 * timer. Keyboard and mouse move m_cursor, and m_anchor with it unless a selection is being
 * extended. m_unannouncedFrom marks where text not yet told to screen readers begins, or is -1.
 */
#include "ui/TranscriptView.h"

#include "core/ConsoleTranscript.h"
#include "ui/TranscriptAccessible.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int paneHeight = 200;
constexpr int textPadding = 8;
constexpr qreal leastPointSize = 10;
// At most one layout and paint a frame, however often the transcript changes.
constexpr qint64 frameMs = 16;

// Scroll bars and accessibility events take int while the transcript counts in qsizetype. Negative
// values become 0: 3 rows in a pane of 10 give -7, and so a scroll maximum of 0.
int toInt(qsizetype value)
{
    return int(std::clamp<qsizetype>(value, 0, std::numeric_limits<int>::max()));
}

enum class Motion
{
    NextCharacter,
    PreviousCharacter,
    NextWord,
    PreviousWord,
    NextRow,
    PreviousRow,
    NextPage,
    PreviousPage,
    StartOfRow,
    EndOfRow,
    StartOfText,
    EndOfText
};

// One motion with its two shortcuts: `move` takes the anchor along and drops the selection,
// `select` leaves the anchor and extends it.
struct MotionKeys
{
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
    Motion motion;
};

// Searched from the top by handleNavigation(), where the first match wins. The standard keys stand
// for whatever bindings the platform uses.
constexpr MotionKeys motionKeys[] = {
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Motion::NextCharacter},
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Motion::PreviousCharacter},
    {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Motion::NextWord},
    {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Motion::PreviousWord},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Motion::NextRow},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Motion::PreviousRow},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Motion::NextPage},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Motion::PreviousPage},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Motion::StartOfRow},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Motion::EndOfRow},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Motion::StartOfText},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Motion::EndOfText},
};

} // namespace

// The layout keeps a reference to the string passed here, so consoleOutput() must go on returning
// that same object and the state must outlive the view.
TranscriptView::TranscriptView(const ConsoleTranscript& state, Scrolling scrolling, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_state(state)
    , m_scrolling(scrolling)
    , m_layout(state.consoleOutput())
{
    // Installing the same factory again does nothing; it gives screen readers the text interface.
    QAccessible::installFactory(&TranscriptAccessible::create);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(paneHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setCursor(Qt::IBeamCursor);

    // The desktop's own fixed-width font at the size the desktop gives it, but never smaller than
    // reads comfortably.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A font set in pixels reports a point size of -1 and so gets the least size too.
    if (fixed.pointSizeF() < leastPointSize)
        fixed.setPointSizeF(leastPointSize);
    setFont(fixed);
    m_layout.setFont(font());
    // Takes in the text that is already there, since the signals connected below report later
    // changes only.
    m_layout.textChanged(0);

    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &TranscriptView::showFrame);
    connect(&m_state, &ConsoleTranscript::consoleOutputAppended, this, &TranscriptView::append);
    connect(&m_state, &ConsoleTranscript::consoleOutputTailReplaced, this, &TranscriptView::replaceTail);
    connect(&m_state, &ConsoleTranscript::consoleOutputReplaced, this, &TranscriptView::replaceAll);
}

TranscriptView::~TranscriptView() = default;

const QString& TranscriptView::text() const
{
    return m_state.consoleOutput();
}

// Also true when the whole text fits, as value and maximum are then both 0; resizeEvent() has to
// tell that case apart.
bool TranscriptView::isAtEnd() const
{
    return verticalScrollBar()->value() == verticalScrollBar()->maximum();
}

void TranscriptView::setPlaceholderText(const QString& text)
{
    m_placeholder = text;
    viewport()->update();
}

// Joins the lines with "\n" whatever break the transcript has, so "a\r\nb" comes out as "a\nb" and
// positions in the result can differ from those in text().
QString TranscriptView::toPlainText() const
{
    QString shown;
    for (qsizetype line = 0; line < m_layout.lineCount(); ++line) {
        if (line > 0)
            shown += u'\n';
        shown += QStringView(text()).sliced(m_layout.lineStart(line),
                                            m_layout.lineEnd(line) - m_layout.lineStart(line));
    }
    return shown;
}

QString TranscriptView::rowText(qsizetype row) const
{
    const TranscriptLayout::Row found = m_layout.row(row);
    return text().mid(found.start, found.end - found.start);
}

QStringList TranscriptView::visibleRows() const
{
    QStringList rows;
    // The scroll bar's value is the index of the topmost row, so no conversion from pixels is
    // needed.
    const qsizetype first = verticalScrollBar()->value();
    const qsizetype end = std::min(m_layout.rowCount(), first + visibleRowCount());
    for (qsizetype row = first; row < end; ++row)
        rows << rowText(row);
    return rows;
}

QRect TranscriptView::textArea() const
{
    return viewport()->rect().adjusted(textPadding, textPadding, -textPadding, -textPadding);
}

qsizetype TranscriptView::visibleRowCount() const
{
    // Counts whole rows, but at least one, so that paging still moves when the pane is lower than
    // a row.
    return std::max(1, textArea().height() / m_layout.rowHeight());
}

// ---- following the transcript

void TranscriptView::append(const QString& tail)
{
    // The state already holds the new tail when this runs, so the old length is where it begins:
    // 120 characters now with 20 appended gives 100.
    const qsizetype from = text().size() - tail.size();
    // Not left to the frame, because keys and the mouse may ask the layout for positions before
    // the timer fires.
    m_layout.textChanged(from);
    // The first append since the last announcement sets the mark and later ones leave it, so a
    // single insertion event covers them all.
    if (QAccessible::isActive() && m_unannouncedFrom < 0)
        m_unannouncedFrom = from;
    scheduleFrame();
}

void TranscriptView::replaceTail(qsizetype from, const QString& removedTail)
{
    m_layout.textChanged(from);
    // The new text may be shorter; an anchor or caret beyond its end moves to the end, and others
    // keep their position.
    m_anchor = std::min(m_anchor, text().size());
    m_cursor = std::min(m_cursor, text().size());
    // Assistive technology knows the text up to what was last announced; tell it what changed there.
    if (QAccessible::isActive() && (m_unannouncedFrom < 0 || m_unannouncedFrom > from)) {
        // Only the part of the removed tail that was announced counts as known. With `from` at 50
        // and the mark at 80, that is its first 30 characters. A mark at or before `from` needs no
        // event here, as the pending insertion will read the new text anyway.
        const QString known =
            m_unannouncedFrom < 0 ? removedTail : removedTail.first(m_unannouncedFrom - from);
        QAccessibleTextUpdateEvent event(this, toInt(from), known, text().sliced(from));
        QAccessible::updateAccessibility(&event);
        // The event has carried everything up to the end, so nothing is left to announce.
        m_unannouncedFrom = -1;
    }
    scheduleFrame();
}

void TranscriptView::replaceAll()
{
    m_layout.textChanged(0);
    // Old positions mean nothing in the new text, so caret, selection and the remembered column
    // all start over.
    m_anchor = 0;
    m_cursor = 0;
    m_desiredX = -1;
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, 0, QString(), text());
        QAccessible::updateAccessibility(&event);
        // The event held the whole text; a mark left standing would announce part of it again or
        // point past its end.
        m_unannouncedFrom = -1;
    }
    scheduleFrame();
}

// A running timer already covers this change. Otherwise the wait is what remains of the frame: 5
// ms after the last one it is 11 ms, after 40 ms or before the first frame it is 0.
void TranscriptView::scheduleFrame()
{
    if (m_frameTimer.isActive())
        return;
    const qint64 sinceFrame = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : frameMs;
    m_frameTimer.start(int(std::max<qint64>(0, frameMs - sinceFrame)));
}

void TranscriptView::showFrame()
{
    m_sinceFrame.start();
    // The range comes first, because the scroll bar limits a new value to its current maximum and
    // would stop short of the added rows.
    updateScrollRange();
    // Every change brings the last line into view, also when the operator had scrolled up.
    if (m_scrolling == Scrolling::FollowOutput)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    sendPendingInsertion();
    viewport()->update();
}

// Sends the text from the mark to the end as one insertion. If accessibility has been switched off
// meanwhile, the mark is dropped without an event.
void TranscriptView::sendPendingInsertion()
{
    if (m_unannouncedFrom < 0)
        return;
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent event(this, toInt(m_unannouncedFrom), text().sliced(m_unannouncedFrom));
        QAccessible::updateAccessibility(&event);
    }
    m_unannouncedFrom = -1;
}

void TranscriptView::updateScrollRange()
{
    const qsizetype visible = visibleRowCount();
    QScrollBar* bar = verticalScrollBar();
    // The maximum is the top row of the last full page: 250 rows with 11 visible give 239. A value
    // beyond the new maximum is pulled back by the scroll bar itself.
    bar->setRange(0, toInt(m_layout.rowCount() - visible));
    bar->setPageStep(toInt(visible));
    bar->setSingleStep(1);
}

// ---- drawing

void TranscriptView::showEnd()
{
    // Remembered until the next paint, because a resize before it can wrap the text anew and move
    // the end; resizeEvent() then scrolls there again.
    m_showEnd = true;
    updateScrollRange();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TranscriptView::paintEvent(QPaintEvent*)
{
    // The end has now been shown, so from here on a resize goes by where the scroll bar stands.
    m_showEnd = false;
    QPainter painter(viewport());
    const QRect area = textArea();
    if (hasFocus()) {
        // Where the keyboard is, also when the caret sits at the end of a short line or there is no text.
        painter.save();
        painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
        // The pen is 2 pixels wide and centred on the line; moving the frame in by 1 keeps the
        // whole stroke inside the viewport.
        painter.drawRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1));
        painter.restore();
    }
    if (text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_placeholder);
        return;
    }
    // Cuts rows off at the top and bottom padding but leaves the full width open.
    painter.setClipRect(QRect(0, area.top(), viewport()->width(), area.height()));
    painter.setPen(palette().color(QPalette::Text));
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const TranscriptLayout::Selection selection{selectionStart(), selectionEnd(),
                                                palette().color(group, QPalette::Highlight),
                                                palette().color(group, QPalette::HighlightedText)};
    // The division drops a partly visible last row. The extra rows cover it, and the clip trims
    // what is too much: 184 pixels at 17 a row give 10 + 2.
    const qsizetype rows = area.height() / m_layout.rowHeight() + 2;
    m_layout.draw(painter, area.topLeft(), verticalScrollBar()->value(), rows, selection);
    if (hasFocus()) {
        const QRect caret = positionRect(m_cursor);
        // A style may report a width of 0, which would leave no caret to see.
        const int width = std::max(1, style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
        painter.fillRect(QRect(caret.left(), caret.top(), width, caret.height()),
                         palette().color(QPalette::Text));
    }
}

void TranscriptView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Must be read before the new width is set, since wrapping anew changes the row count and so
    // the maximum. A value of 0 does not count as the end: a short text that begins to scroll
    // stays at its top.
    const bool wasAtEnd = m_showEnd || (verticalScrollBar()->value() > 0 && isAtEnd());
    m_layout.setWidth(textArea().width());
    updateScrollRange();
    if (wasAtEnd)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TranscriptView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // A new font changes the row height and where lines wrap, so the scroll range has to be
        // worked out again.
        m_layout.setFont(font());
        updateScrollRange();
        viewport()->update();
    }
}

QRect TranscriptView::positionRect(qsizetype position) const
{
    const QRect area = textArea();
    const qsizetype row = m_layout.rowOf(position) - verticalScrollBar()->value();
    const int x = area.left() + int(std::lround(m_layout.xOf(position)));
    return QRect(x, area.top() + toInt(row * m_layout.rowHeight()), 1, m_layout.rowHeight());
}

// Turns a point in the viewport into a text position. Points below the last row give the end of
// the text, and points above the first row fall on the first.
qsizetype TranscriptView::positionAt(QPoint point) const
{
    if (m_layout.rowCount() == 0)
        return 0;
    const QRect area = textArea();
    // Rounding down matters above the text area: 3 pixels above it at 16 a row gives row -1, where
    // plain truncation would give 0. A drag upwards thus reaches the row before the first one
    // shown.
    const qsizetype row = verticalScrollBar()->value() +
                          qsizetype(std::floor(qreal(point.y() - area.top()) / m_layout.rowHeight()));
    if (row >= m_layout.rowCount())
        return text().size();
    return m_layout.positionAt(std::max<qsizetype>(0, row), point.x() - area.left());
}

void TranscriptView::scrollToPosition(qsizetype position)
{
    // The layout may be ahead of the scroll bar until the next frame, and an old maximum would
    // hold the value back.
    updateScrollRange();
    const qsizetype row = m_layout.rowOf(position);
    QScrollBar* bar = verticalScrollBar();
    // A row already on screen is left where it is. Otherwise it goes to about the middle: row 100
    // with 10 visible puts row 95 on top.
    if (row < bar->value() || row >= bar->value() + visibleRowCount())
        bar->setValue(toInt(row - visibleRowCount() / 2));
}

// ---- selection

QString TranscriptView::selectedText() const
{
    // Keeps the transcript's own line breaks, unlike toPlainText().
    return text().mid(selectionStart(), selectionEnd() - selectionStart());
}

// `position` becomes the caret and may lie before `anchor`. Both are limited to the text, and the
// view does not scroll.
void TranscriptView::setSelection(qsizetype anchor, qsizetype position)
{
    m_anchor = std::clamp<qsizetype>(anchor, 0, text().size());
    m_cursor = std::clamp<qsizetype>(position, 0, text().size());
    viewport()->update();
    announceSelection();
}

void TranscriptView::selectAll()
{
    setSelection(0, text().size());
}

void TranscriptView::copy() const
{
    // Without a selection the clipboard keeps what it has.
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void TranscriptView::announceSelection()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTextSelectionEvent event(this, toInt(selectionStart()), toInt(selectionEnd()));
    // The caret may be at either end of the selection, so it is stated rather than left to the
    // event's default.
    event.setCursorPosition(toInt(m_cursor));
    QAccessible::updateAccessibility(&event);
}

// Moves by one character as the user sees it, so surrogate pairs and combining marks are not
// split. The finder is given a single line, which keeps the cost independent of the transcript's
// length. A line break is crossed in one step: in "ab\r\ncd" forward from 2 gives 4, and back from
// 4 gives 2.
qsizetype TranscriptView::nextGrapheme(qsizetype position, int direction) const
{
    const QString& transcript = text();
    const qsizetype line = m_layout.lineAt(position);
    const qsizetype start = m_layout.lineStart(line);
    const qsizetype end = m_layout.lineEnd(line);
    if (direction > 0) {
        if (position >= end)
            return line + 1 < m_layout.lineCount() ? m_layout.lineStart(line + 1) : transcript.size();
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, transcript.constData() + start,
                                   end - start);
        finder.setPosition(position - start);
        const qsizetype next = finder.toNextBoundary();
        return next < 0 ? end : start + next;
    }
    if (position <= start)
        return line > 0 ? m_layout.lineEnd(line - 1) : 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, transcript.constData() + start, end - start);
    finder.setPosition(std::min(position, end) - start);
    return start + std::max<qsizetype>(0, finder.toPreviousBoundary());
}

// Stops at the start of a word or at either end of the line, and passes over boundaries that
// merely end a word. In "foo bar", forward from 0 skips 3 and stops at 4. From a line's edge it
// crosses the break to the neighbouring line.
qsizetype TranscriptView::nextWordBoundary(qsizetype position, int direction) const
{
    const QString& transcript = text();
    const qsizetype line = m_layout.lineAt(position);
    const qsizetype start = m_layout.lineStart(line);
    const qsizetype end = m_layout.lineEnd(line);
    if (direction > 0 && position >= end)
        return line + 1 < m_layout.lineCount() ? m_layout.lineStart(line + 1) : transcript.size();
    if (direction < 0 && position <= start)
        return line > 0 ? m_layout.lineEnd(line - 1) : 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, transcript.constData() + start, end - start);
    finder.setPosition(std::min(position, end) - start);
    while (true) {
        const qsizetype next = direction > 0 ? finder.toNextBoundary() : finder.toPreviousBoundary();
        if (next < 0)
            return direction > 0 ? end : start;
        if (next == 0 || next == end - start || (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
            return start + next;
    }
}

void TranscriptView::selectWordAt(qsizetype position)
{
    const qsizetype line = m_layout.lineAt(position);
    const qsizetype start = m_layout.lineStart(line);
    const qsizetype end = m_layout.lineEnd(line);
    // An empty line has no word, and the present selection stays.
    if (start == end)
        return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text().constData() + start, end - start);
    finder.setPosition(std::min(position, end) - start);
    qsizetype wordStart = finder.position();
    // Unless the position is already the start of a word, steps back to the boundary before it. In
    // "foo bar", position 5 goes back to 4 and selects "bar"; position 3, just after "foo", goes
    // back to 0 and selects "foo".
    if (!finder.isAtBoundary() || !(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
        wordStart = std::max<qsizetype>(0, finder.toPreviousBoundary());
    finder.setPosition(wordStart);
    const qsizetype wordEnd = finder.toNextBoundary();
    setSelection(start + wordStart, start + (wordEnd < 0 ? end - start : wordEnd));
}

// ---- keyboard and mouse

bool TranscriptView::event(QEvent* event)
{
    // Accepting the override makes Qt deliver these keys here as ordinary key presses instead of
    // triggering a window shortcut bound to the same keys.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TranscriptView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The focus frame, the caret and the selection's colours all depend on focus, so gaining or
    // losing it needs a repaint.
    viewport()->update();
}

void TranscriptView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TranscriptView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    // Keys that match no motion go to the base class.
    if (!handleNavigation(event))
        QAbstractScrollArea::keyPressEvent(event);
}

// Works out the target of the first matching motion and hands it to moveCursor(); returns false
// when no motion matches, so the caller can pass the key on.
bool TranscriptView::handleNavigation(QKeyEvent* event)
{
    for (const MotionKeys& keys : motionKeys) {
        const bool keepAnchor = event->matches(keys.select);
        if (!keepAnchor && !event->matches(keys.move))
            continue;
        const qsizetype row = m_layout.rowCount() > 0 ? m_layout.rowOf(m_cursor) : 0;
        // Keeps the horizontal place while moving up and down, so a caret that passes through a
        // short row returns to its column in the next long one. A value of -1 means none is
        // remembered.
        const qreal x = m_desiredX >= 0 ? m_desiredX : m_layout.xOf(m_cursor);
        // Target `rows` away from the caret's row. Going above the first row gives the start of
        // the text, going below the last gives its end.
        auto rowAway = [&](qsizetype rows) {
            m_desiredX = x;
            const qsizetype target = row + rows;
            if (target < 0)
                return qsizetype(0);
            if (target >= m_layout.rowCount())
                return text().size();
            return m_layout.positionAt(target, x);
        };
        qsizetype target = m_cursor;
        switch (keys.motion) {
        case Motion::NextCharacter:
            // With a selection, a plain arrow key collapses it to its edge instead of stepping one
            // character further.
            target = hasSelection() && !keepAnchor ? selectionEnd() : nextGrapheme(m_cursor, 1);
            break;
        case Motion::PreviousCharacter:
            target = hasSelection() && !keepAnchor ? selectionStart() : nextGrapheme(m_cursor, -1);
            break;
        case Motion::NextWord:
            target = nextWordBoundary(m_cursor, 1);
            break;
        case Motion::PreviousWord:
            target = nextWordBoundary(m_cursor, -1);
            break;
        case Motion::NextRow:
            target = rowAway(1);
            break;
        case Motion::PreviousRow:
            target = rowAway(-1);
            break;
        case Motion::NextPage:
            target = rowAway(visibleRowCount());
            break;
        case Motion::PreviousPage:
            target = rowAway(-visibleRowCount());
            break;
        case Motion::StartOfRow:
            target = m_layout.rowCount() > 0 ? m_layout.row(row).start : 0;
            break;
        case Motion::EndOfRow:
            if (m_layout.rowCount() > 0) {
                const TranscriptLayout::Row found = m_layout.row(row);
                // A wrapped row ends before the blank it broke at; its end would be the next row's start.
                const bool brokeAtBlank =
                    !found.lastOfLine && found.end > found.start && text()[found.end - 1] == u' ';
                // For a row "foo " at 0 to 4 the caret goes to 3, after the last letter; position
                // 4 already belongs to the row below.
                target = brokeAtBlank ? found.end - 1 : found.end;
            }
            break;
        case Motion::StartOfText:
            target = 0;
            break;
        case Motion::EndOfText:
            target = text().size();
            break;
        }
        const bool vertical = keys.motion == Motion::NextRow || keys.motion == Motion::PreviousRow ||
                              keys.motion == Motion::NextPage || keys.motion == Motion::PreviousPage;
        // A sideways motion sets a new column, so the remembered one is dropped.
        if (!vertical)
            m_desiredX = -1;
        moveCursor(target, keepAnchor);
        return true;
    }
    return false;
}

void TranscriptView::moveCursor(qsizetype position, bool keepAnchor)
{
    m_cursor = std::clamp<qsizetype>(position, 0, text().size());
    // Bringing the anchor along empties the selection; leaving it stretches the selection to the
    // new caret.
    if (!keepAnchor)
        m_anchor = m_cursor;
    ensureCursorVisible();
    viewport()->update();
    announceSelection();
}

void TranscriptView::ensureCursorVisible()
{
    if (m_layout.rowCount() == 0)
        return;
    updateScrollRange();
    const qsizetype row = m_layout.rowOf(m_cursor);
    QScrollBar* bar = verticalScrollBar();
    // Scrolls as little as needed, where scrollToPosition() centres. With 10 rows visible, a caret
    // moving below the pane to row 30 puts row 21 on top, so row 30 is the last one shown.
    if (row < bar->value())
        bar->setValue(toInt(row));
    else if (row >= bar->value() + visibleRowCount())
        bar->setValue(toInt(row - visibleRowCount() + 1));
}

void TranscriptView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const qsizetype position = positionAt(event->position().toPoint());
    m_cursor = position;
    // With Shift held the anchor stays, so the click extends the selection from there.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = position;
    m_desiredX = -1;
    // Lets mouseMoveEvent() extend the selection; screen readers are told once, when the button is
    // released.
    m_selectingWithMouse = true;
    viewport()->update();
}

void TranscriptView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_selectingWithMouse)
        return;
    const QPoint point = event->position().toPoint();
    const QRect area = textArea();
    QScrollBar* bar = verticalScrollBar();
    // Dragging past the top or bottom edge scrolls on, a row per move.
    if (point.y() < area.top() || point.y() > area.bottom()) {
        bar->setValue(bar->value() + (point.y() < area.top() ? -1 : 1));
    }
    // Comes after the scrolling above, because positionAt() counts from the scroll bar's value.
    m_cursor = positionAt(point);
    viewport()->update();
}

void TranscriptView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_selectingWithMouse) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_selectingWithMouse = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Some platforms have a second clipboard that holds the current selection for pasting with the
    // middle button; it is filled only where it exists.
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
    announceSelection();
}

void TranscriptView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    // m_selectingWithMouse is not set here, so moving the mouse before the second release leaves
    // the selected word as it is.
    selectWordAt(positionAt(event->position().toPoint()));
}

void TranscriptView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("Copy"));
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    connect(copyAction, &QAction::triggered, this, [this] { copy(); });
    QAction* selectAllAction = menu.addAction(tr("Select All"));
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(!text().isEmpty());
    connect(selectAllAction, &QAction::triggered, this, &TranscriptView::selectAll);
    // exec() runs its own event loop until the menu closes, so the transcript may change
    // meanwhile. The entries were enabled by the state at opening, but both actions read the text
    // when they are triggered.
    menu.exec(event->globalPos());
}
