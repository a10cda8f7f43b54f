/*
 * Translates between a transcript view and Qt's accessibility text interface. Nothing is kept
 * here: each query reads the view's text, layout, selection or caret at that moment, and positions
 * are narrowed to the int offsets the interface uses. The three text-by-boundary queries all go
 * through unitAt, which finds the unit around an offset, and textOf, which reports its range and
 * copies just that piece. Selection and caret requests are passed on to the view, which has one
 * selection at most.
 */
#include "ui/TranscriptAccessible.h"

#include "ui/TranscriptView.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

namespace {

// Clamps instead of letting the cast wrap: a position of 3000000000 becomes 2147483647, and a
// negative one becomes 0.
int toInt(qsizetype value)
{
    return int(std::clamp<qsizetype>(value, 0, std::numeric_limits<int>::max()));
}

} // namespace

TranscriptAccessible::TranscriptAccessible(TranscriptView* view)
    : QAccessibleWidget(view, QAccessible::EditableText)
{
}

QAccessibleInterface* TranscriptAccessible::create(const QString& className, QObject* object)
{
    // QAccessible keeps the interfaces it is handed and deletes them with their widgets.
    if (className == QLatin1String(TranscriptView::staticMetaObject.className()))
        return new TranscriptAccessible(static_cast<TranscriptView*>(object));
    // Null tells QAccessible that this factory doesn't handle the class, so it can go on to
    // others.
    return nullptr;
}

TranscriptView* TranscriptAccessible::view() const
{
    return static_cast<TranscriptView*>(widget());
}

void* TranscriptAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The caller gets a bare void pointer, so the cast to the text interface must come first: as
    // the second base class it has its own address within the object.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TranscriptAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // The role passed to the base class is EditableText, so these flags are what tells a reader
    // that the text can't be changed.
    state.readOnly = true;
    state.editable = false;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString TranscriptAccessible::text(QAccessible::Text t) const
{
    // The value would be the whole transcript; readers ask the text interface for pieces instead.
    if (t == QAccessible::Value)
        return QString();
    return QAccessibleWidget::text(t);
}

void TranscriptAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
    if (selectionIndex == 0 && view()->hasSelection()) {
        *startOffset = toInt(view()->selectionStart());
        *endOffset = toInt(view()->selectionEnd());
    }
}

int TranscriptAccessible::selectionCount() const
{
    return view()->hasSelection() ? 1 : 0;
}

// There is only one selection to hold, so adding one replaces the current one.
void TranscriptAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void TranscriptAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        view()->setSelection(view()->cursorPosition(), view()->cursorPosition());
}

void TranscriptAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        view()->setSelection(startOffset, endOffset);
}

int TranscriptAccessible::cursorPosition() const
{
    return toInt(view()->cursorPosition());
}

void TranscriptAccessible::setCursorPosition(int position)
{
    view()->setSelection(position, position);
}

QString TranscriptAccessible::text(int startOffset, int endOffset) const
{
    // A negative end means the end of the transcript. The end is clamped from the start upwards,
    // so a reversed range gives an empty string: on "hello", (3, 1) becomes [3, 3) and (1, -1)
    // gives "ello".
    const QString& transcript = view()->text();
    const qsizetype start = std::clamp<qsizetype>(startOffset, 0, transcript.size());
    const qsizetype end =
        endOffset < 0 ? transcript.size() : std::clamp<qsizetype>(endOffset, start, transcript.size());
    return transcript.mid(start, end - start);
}

int TranscriptAccessible::characterCount() const
{
    return toInt(view()->text().size());
}

std::pair<int, int> TranscriptAccessible::unitAt(int offset, QAccessible::TextBoundaryType boundaryType) const
{
    const QString& transcript = view()->text();
    const TranscriptLayout& layout = view()->layout();
    const int size = characterCount();
    // Without a boundary the unit is the whole text. A layout that has no lines yet can't be asked
    // for one, so that case ends here too.
    if (boundaryType == QAccessible::NoBoundary || size == 0 || layout.lineCount() == 0)
        return {0, size};
    const qsizetype position = std::clamp(offset, 0, size);
    const qsizetype line = layout.lineAt(position);
    const qsizetype lineStart = layout.lineStart(line);
    const qsizetype lineEnd = layout.lineEnd(line);
    // A line's unit takes its line break along.
    const qsizetype nextLine = line + 1 < layout.lineCount() ? layout.lineStart(line + 1) : transcript.size();

    if (boundaryType == QAccessible::LineBoundary) {
        // A line is a row as shown, wrapped at the view's width.
        const TranscriptLayout::Row row = layout.row(layout.rowOf(position));
        return {toInt(row.start), toInt(row.lastOfLine ? nextLine : row.end)};
    }
    if (boundaryType == QAccessible::ParagraphBoundary)
        return {toInt(lineStart), toInt(nextLine)};
    // On a line break the break is a unit of its own: in "ab\ncd" offset 2 gives [2, 3). At the
    // very end of the text the unit is empty.
    if (position >= lineEnd)
        return {toInt(lineEnd), toInt(nextLine)};

    const QTextBoundaryFinder::BoundaryType finderType =
        boundaryType == QAccessible::WordBoundary       ? QTextBoundaryFinder::Word
        : boundaryType == QAccessible::SentenceBoundary ? QTextBoundaryFinder::Sentence
                                                        : QTextBoundaryFinder::Grapheme;
    // The finder reads the transcript's characters in place and sees this line only, so no unit
    // crosses a line break and the cost doesn't grow with the transcript. Its positions count from
    // the line's start.
    QTextBoundaryFinder finder(finderType, transcript.constData() + lineStart, lineEnd - lineStart);
    finder.setPosition(position - lineStart);
    // An offset already on a boundary starts its own unit; otherwise step back to the one before.
    // In "foo bar" the word boundaries are 0, 3, 4 and 7, so offset 5 gives [4, 7).
    const qsizetype unitStart =
        finder.isAtBoundary() ? finder.position() : std::max<qsizetype>(0, finder.toPreviousBoundary());
    finder.setPosition(unitStart);
    const qsizetype unitEnd = finder.toNextBoundary();
    return {toInt(lineStart + unitStart), toInt(unitEnd < 0 ? lineEnd : lineStart + unitEnd)};
}

QString TranscriptAccessible::textOf(std::pair<int, int> unit, int* startOffset, int* endOffset) const
{
    *startOffset = unit.first;
    *endOffset = unit.second;
    return text(unit.first, unit.second);
}

QString TranscriptAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const
{
    return textOf(unitAt(offset, boundaryType), startOffset, endOffset);
}

QString TranscriptAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                               int* startOffset, int* endOffset) const
{
    const std::pair<int, int> current = unitAt(offset, boundaryType);
    if (current.first == 0) {
        *startOffset = *endOffset = 0;
        return QString();
    }
    // The character just before the current unit lies in the previous one. In "foo bar" the word
    // before offset 5 is the blank at [3, 4), since gaps count as units.
    return textOf(unitAt(current.first - 1, boundaryType), startOffset, endOffset);
}

QString TranscriptAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                              int* startOffset, int* endOffset) const
{
    const std::pair<int, int> current = unitAt(offset, boundaryType);
    // Units are half open, so the current end is where the next unit starts; at the end of the
    // text there is none.
    if (current.second >= characterCount()) {
        *startOffset = *endOffset = characterCount();
        return QString();
    }
    return textOf(unitAt(current.second, boundaryType), startOffset, endOffset);
}

QRect TranscriptAccessible::characterRect(int offset) const
{
    // The view answers in viewport coordinates while accessibility works in screen ones;
    // offsetAtPoint maps the other way.
    const QRect rect = view()->positionRect(offset);
    return QRect(view()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int TranscriptAccessible::offsetAtPoint(const QPoint& point) const
{
    return toInt(view()->positionAt(view()->viewport()->mapFromGlobal(point)));
}

void TranscriptAccessible::scrollToSubstring(int startIndex, int)
{
    view()->scrollToPosition(startIndex);
}

// Reports the transcript as a single run without attributes, so a reader walking the runs is done
// after one step.
QString TranscriptAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}
