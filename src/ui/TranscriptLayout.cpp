/*
 * Keeps a table of wrapped lines that turns transcript positions into rows and back, and draws a
 * range of rows. A change of font, width or text updates the column count or the line table, drops
 * stale shaped lines and then recounts rows, in that order, because counting relies on both.
 * Queries find the line first and then have rowsOf break just that line again, so row starts are
 * not stored. countRows and rowsOf must agree on every line's number of rows, or the table would
 * point at rows that don't exist.
 */
#include "ui/TranscriptLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Longer lines are broken by columns whatever they hold: shaping them would stall the window.
constexpr qsizetype longLineLimit = 4096;
// A line of other characters this much shorter than a row fits in one, even if each character
// were a wide one (East Asian, emoji) from a fallback font.
constexpr qsizetype widestCharacterColumns = 3;
constexpr int shapedLinesKept = 512;

// Row starts of a line broken at `columns`: after the last blank that fits (blanks at the break
// hang past the edge), else anywhere; lines past the long-line limit always anywhere.
std::vector<qsizetype> gridRowStarts(QStringView line, qsizetype columns)
{
    std::vector<qsizetype> starts{0};
    const qsizetype length = line.size();
    // Fixed steps, matching the division in countRows: 10000 characters at 80 columns give 125
    // rows either way.
    if (length > longLineLimit) {
        for (qsizetype start = columns; start < length; start += columns)
            starts.push_back(start);
        return starts;
    }
    qsizetype start = 0;
    while (length - start > columns) {
        const qsizetype edge = start + columns;
        qsizetype next = edge;
        // The row is exactly full and a blank follows: the whole run of blanks stays with this
        // row. With 5 columns "hello world foo" starts rows at 0, 6 and 12.
        if (line[edge] == u' ') {
            next = edge + 1;
            while (next < length && line[next] == u' ')
                ++next;
        } else {
            // The edge falls inside a word, so look back for a blank: with 5 columns "ab cdefg"
            // breaks at 3. A blank at the row's very start doesn't count, and a word longer than
            // the row is cut at the edge.
            qsizetype blank = edge - 1;
            while (blank > start && line[blank] != u' ')
                --blank;
            if (blank > start)
                next = blank + 1;
        }
        // Only blanks were left and they hang past the edge, so no empty row is added for them.
        if (next >= length)
            break;
        starts.push_back(next);
        start = next;
    }
    return starts;
}

} // namespace

// Only a reference to the text is kept: the string must outlive the layout, and after each edit
// textChanged must run before other calls, or line positions won't match the text.
TranscriptLayout::TranscriptLayout(const QString& text)
    : m_text(text)
{
}

TranscriptLayout::~TranscriptLayout() = default;

void TranscriptLayout::setFont(const QFont& font)
{
    m_font = font;
    const QFontMetricsF metrics(font);
    // At least 1, because updateColumns divides by it.
    m_columnWidth = std::max(1.0, metrics.horizontalAdvance(u'x'));
    m_rowHeight = std::max(1, QFontMetrics(font).lineSpacing());
    m_ascent = QFontMetrics(font).ascent();
    updateColumns();
    m_shaped.clear();
    recountFrom(0);
}

void TranscriptLayout::setWidth(int width)
{
    // A width of 0 stands for not yet known, so a set width is at least 1. The early return below
    // saves recounting the whole transcript.
    width = std::max(1, width);
    if (width == m_width)
        return;
    m_width = width;
    updateColumns();
    m_shaped.clear();
    recountFrom(0);
}

void TranscriptLayout::updateColumns()
{
    // Until the view knows its width, every line is one row: nothing is broken twice on start-up.
    constexpr qsizetype unbroken = qsizetype(1) << 40;
    // Partial columns are dropped: 805 pixels at 8 per column give 100. At least one column is
    // needed for gridRowStarts to move forward.
    m_columns =
        m_width > 0 ? std::max<qsizetype>(1, qsizetype(std::floor(m_width / m_columnWidth))) : unbroken;
}

void TranscriptLayout::textChanged(qsizetype changedFrom)
{
    const qsizetype firstChanged = m_lines.update(m_text, changedFrom);
    // Shaped lines are cached by line number, so those from the first changed line on may now
    // belong to other text.
    m_shaped.removeIf([firstChanged](const auto& entry) { return entry.key() >= firstChanged; });
    recountFrom(firstChanged);
}

void TranscriptLayout::recountFrom(qsizetype line)
{
    const auto firstStale = std::lower_bound(m_wrapped.begin(), m_wrapped.end(), line,
                                             [](const WrappedLine& wrapped, qsizetype l) { return wrapped.line < l; });
    m_wrapped.erase(firstStale, m_wrapped.end());
    for (qsizetype next = line; next < m_lines.count(); ++next) {
        const qsizetype rows = countRows(next);
        if (rows > 1)
            m_wrapped.push_back({next, rows, (m_wrapped.empty() ? 0 : m_wrapped.back().extraRowsThrough) + rows - 1});
    }
}

qsizetype TranscriptLayout::rowCount() const
{
    return m_lines.count() + (m_wrapped.empty() ? 0 : m_wrapped.back().extraRowsThrough);
}

qsizetype TranscriptLayout::firstRowOf(qsizetype line) const
{
    const auto after = std::lower_bound(m_wrapped.begin(), m_wrapped.end(), line,
                                        [](const WrappedLine& wrapped, qsizetype l) { return wrapped.line < l; });
    return line + (after == m_wrapped.begin() ? 0 : std::prev(after)->extraRowsThrough);
}

qsizetype TranscriptLayout::lineOfRow(qsizetype row) const
{
    auto firstRowOfWrapped = [](const WrappedLine& wrapped) {
        return wrapped.line + wrapped.extraRowsThrough - (wrapped.rows - 1);
    };
    const auto after = std::upper_bound(m_wrapped.begin(), m_wrapped.end(), row,
                                        [&](qsizetype r, const WrappedLine& wrapped) { return r < firstRowOfWrapped(wrapped); });
    if (after == m_wrapped.begin())
        return row;
    const WrappedLine& wrapped = *std::prev(after);
    const qsizetype wrappedEnd = firstRowOfWrapped(wrapped) + wrapped.rows;
    return row < wrappedEnd ? wrapped.line : wrapped.line + 1 + (row - wrappedEnd);
}

TranscriptLayout::Kind TranscriptLayout::kindOf(qsizetype line, qsizetype length) const
{
    return m_lines.isPlain(line) || length > longLineLimit ? Kind::Grid : Kind::Shaped;
}

qsizetype TranscriptLayout::countRows(qsizetype line) const
{
    const qsizetype start = m_lines.start(line);
    const qsizetype length = m_lines.end(m_text, line) - start;
    if (kindOf(line, length) == Kind::Grid) {
        if (length <= m_columns)
            return 1;
        if (length > longLineLimit)
            return (length + m_columns - 1) / m_columns;
        return qsizetype(gridRowStarts(QStringView(m_text).sliced(start, length), m_columns).size());
    }
    // Short enough to fit whatever its characters are, so it is counted without being shaped.
    // shapedLine turns wrapping off under the same condition, which keeps the two in step.
    if (length * widestCharacterColumns <= m_columns)
        return 1;
    return shapedLine(line, start, length)->lineCount();
}

std::shared_ptr<QTextLayout> TranscriptLayout::shapedLine(qsizetype line, qsizetype start,
                                                          qsizetype length) const
{
    // The key is the line number alone, so an entry is good only for the current text, font and
    // width; whoever changes one of these must drop the entries first.
    if (const auto cached = m_shaped.constFind(line); cached != m_shaped.cend())
        return *cached;
    auto layout = std::make_shared<QTextLayout>(m_text.mid(start, length), m_font);
    QTextOption option;
    option.setWrapMode(length * widestCharacterColumns <= m_columns
                           ? QTextOption::NoWrap
                           : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    for (int row = 0;; ++row) {
        QTextLine textLine = layout->createLine();
        if (!textLine.isValid())
            break;
        textLine.setLineWidth(m_width);
        // Rows are placed at multiples of the common row height, not by their own heights, so a
        // taller fallback font can't push later rows off the grid.
        textLine.setPosition(QPointF(0, row * m_rowHeight));
    }
    layout->endLayout();
    // The cache is emptied at once when full. Layouts still in use survive, because LineRows
    // shares their ownership.
    if (m_shaped.size() >= shapedLinesKept)
        m_shaped.clear();
    m_shaped.insert(line, layout);
    return layout;
}

TranscriptLayout::LineRows TranscriptLayout::rowsOf(qsizetype line) const
{
    const qsizetype start = m_lines.start(line);
    const qsizetype length = m_lines.end(m_text, line) - start;
    LineRows rows{kindOf(line, length), start, length, {}, nullptr};
    if (rows.kind == Kind::Grid) {
        rows.rowStarts = gridRowStarts(QStringView(m_text).sliced(start, length), m_columns);
        return rows;
    }
    rows.layout = shapedLine(line, start, length);
    for (int row = 0; row < rows.layout->lineCount(); ++row)
        rows.rowStarts.push_back(rows.layout->lineAt(row).textStart());
    return rows;
}

TranscriptLayout::Row TranscriptLayout::row(qsizetype row) const
{
    const qsizetype line = lineOfRow(row);
    const LineRows rows = rowsOf(line);
    const qsizetype index = row - firstRowOf(line);
    // A row's end is the next row's start, so blanks hanging at a break belong to the row before
    // it.
    return {line, rows.start + rows.rowStarts[std::size_t(index)], rows.start + rows.rowEnd(index),
            index + 1 == rows.rowCount()};
}

qsizetype TranscriptLayout::rowOf(qsizetype position) const
{
    if (m_lines.count() == 0)
        return 0;
    const qsizetype line = m_lines.lineAt(position);
    const LineRows rows = rowsOf(line);
    // A position on the line break is clamped to the line's end and so falls on its last row. A
    // position where a row starts belongs to that row: with starts 0, 6 and 12, offset 5 is in row
    // 0 and offset 6 in row 1.
    const qsizetype offset = std::clamp<qsizetype>(position - rows.start, 0, rows.length);
    const auto after = std::upper_bound(rows.rowStarts.begin(), rows.rowStarts.end(), offset);
    return firstRowOf(line) + (after - rows.rowStarts.begin()) - 1;
}

qreal TranscriptLayout::xOf(qsizetype position) const
{
    if (m_lines.count() == 0)
        return 0;
    const qsizetype line = m_lines.lineAt(position);
    const LineRows rows = rowsOf(line);
    const qsizetype offset = std::clamp<qsizetype>(position - rows.start, 0, rows.length);
    const auto after = std::upper_bound(rows.rowStarts.begin(), rows.rowStarts.end(), offset);
    const qsizetype index = (after - rows.rowStarts.begin()) - 1;
    if (rows.kind == Kind::Grid)
        return (offset - rows.rowStarts[std::size_t(index)]) * m_columnWidth;
    return rows.layout->lineAt(int(index)).cursorToX(int(offset));
}

qsizetype TranscriptLayout::positionAt(qsizetype rowIndex, qreal x) const
{
    if (m_lines.count() == 0)
        return 0;
    const Row found = row(std::clamp<qsizetype>(rowIndex, 0, rowCount() - 1));
    const LineRows rows = rowsOf(found.line);
    if (rows.kind == Kind::Grid) {
        // Rounds to the nearest gap between characters: with 8-pixel columns x = 11 gives column 1
        // and x = 13 gives column 2. Points left of the text count as 0, those past it as the
        // row's end.
        const qsizetype column = qsizetype(std::lround(std::max(0.0, x) / m_columnWidth));
        return found.start + std::min(column, found.end - found.start);
    }
    const int index = int(rowIndex - firstRowOf(found.line));
    const int offset = rows.layout->lineAt(index).xToCursor(x, QTextLine::CursorBetweenCharacters);
    return std::clamp(rows.start + offset, found.start, found.end);
}

void TranscriptLayout::draw(QPainter& painter, QPointF topLeft, qsizetype firstRow, qsizetype rowsToDraw,
                            const Selection& selection) const
{
    const qsizetype endRow = std::min(firstRow + rowsToDraw, rowCount());
    if (firstRow >= endRow)
        return;
    painter.setFont(m_font);
    const QPen textPen = painter.pen();
    qsizetype rowIndex = firstRow;
    qsizetype line = row(firstRow).line;
    qreal y = topLeft.y();
    for (; rowIndex < endRow; ++line) {
        const LineRows rows = rowsOf(line);
        // Drawing may begin in the middle of a wrapped line. lineTop is where the line's first row
        // would be, possibly above the drawn area: with 16-pixel rows and first = 2 it is y - 32.
        const qsizetype first = rowIndex - firstRowOf(line);
        const qsizetype last = std::min(rows.rowCount(), first + (endRow - rowIndex));
        const qreal lineTop = y - first * m_rowHeight;
        // Clamped to this line, a selection lying wholly before or after it becomes empty, so
        // nothing is highlighted.
        const qsizetype selectedFrom = std::clamp(selection.start - rows.start, qsizetype(0), rows.length);
        const qsizetype selectedTo = std::clamp(selection.end - rows.start, qsizetype(0), rows.length);
        // A selection running over the line's break shows one blank column after its text.
        const bool selectsBreak = line + 1 < m_lines.count() && selection.start <= rows.start + rows.length &&
                                  selection.end > rows.start + rows.length;

        if (rows.kind == Kind::Grid) {
            for (qsizetype index = first; index < last; ++index) {
                const qsizetype rowStart = rows.rowStarts[std::size_t(index)];
                const qsizetype rowEnd = rows.rowEnd(index);
                const qreal rowTop = lineTop + index * m_rowHeight;
                const QPointF baseline(topLeft.x(), rowTop + m_ascent);
                // Set anew for each row, because drawing selected text changes the pen.
                painter.setPen(textPen);
                painter.drawText(baseline, m_text.mid(rows.start + rowStart, rowEnd - rowStart));
                const qsizetype from = std::max(selectedFrom, rowStart);
                const qsizetype to = std::min(selectedTo, rowEnd);
                if (from < to) {
                    const qreal left = topLeft.x() + (from - rowStart) * m_columnWidth;
                    // The fill covers the text already drawn there, so the selected characters are
                    // drawn again on top. Their place follows from the column count, as plain
                    // characters are all one column wide.
                    painter.fillRect(QRectF(left, rowTop, (to - from) * m_columnWidth, m_rowHeight),
                                     selection.background);
                    painter.setPen(selection.foreground);
                    painter.drawText(QPointF(left, baseline.y()), m_text.mid(rows.start + from, to - from));
                }
                if (selectsBreak && index + 1 == rows.rowCount())
                    painter.fillRect(QRectF(topLeft.x() + (rowEnd - rowStart) * m_columnWidth, rowTop,
                                            m_columnWidth, m_rowHeight),
                                     selection.background);
            }
        } else {
            QList<QTextLayout::FormatRange> formats;
            if (selectedFrom < selectedTo) {
                QTextCharFormat format;
                format.setBackground(selection.background);
                format.setForeground(selection.foreground);
                formats.append({int(selectedFrom), int(selectedTo - selectedFrom), format});
            }
            // The layout holds all the line's rows; the clip limits drawing to those from first up
            // to last.
            const QRectF clip(topLeft.x(), y, m_width, (last - first) * m_rowHeight);
            painter.setPen(textPen);
            rows.layout->draw(&painter, QPointF(topLeft.x(), lineTop), formats, clip);
            if (selectsBreak && last == rows.rowCount()) {
                const QTextLine lastRow = rows.layout->lineAt(int(last - 1));
                painter.fillRect(QRectF(topLeft.x() + lastRow.naturalTextWidth(),
                                        lineTop + (last - 1) * m_rowHeight, m_columnWidth, m_rowHeight),
                                 selection.background);
            }
        }
        y += (last - first) * m_rowHeight;
        rowIndex += last - first;
    }
    painter.setPen(textPen);
}

// Counts the line table and the wrapped-line table, but not the text, which belongs to the caller,
// nor the cached shaped lines.
std::size_t TranscriptLayout::memoryBytes() const
{
    return m_lines.memoryBytes() + m_wrapped.capacity() * sizeof(WrappedLine);
}
