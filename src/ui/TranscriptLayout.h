#pragma once

#include "ui/TranscriptLines.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QTextLayout;

// The transcript's lines broken into rows at a given width, for a view that draws only the rows on
// screen. Plain lines (printable ASCII in a monospaced font) are broken by counting columns, at
// the last blank that fits or else anywhere, so the row count of the whole transcript is known
// without shaping any text; other lines are shaped by QTextLayout, only when they could need more
// than one row. Positions are positions in the transcript.
class TranscriptLayout
{
public:
    explicit TranscriptLayout(const QString& text);
    ~TranscriptLayout();

    void setFont(const QFont& font);
    void setWidth(int width);
    // The transcript changed from `changedFrom` on; everything before is as it was.
    void textChanged(qsizetype changedFrom);

    int rowHeight() const { return m_rowHeight; }
    int width() const { return m_width; }
    qsizetype lineCount() const { return m_lines.count(); }
    qsizetype rowCount() const;
    qsizetype lineStart(qsizetype line) const { return m_lines.start(line); }
    qsizetype lineEnd(qsizetype line) const { return m_lines.end(m_text, line); }
    qsizetype lineAt(qsizetype position) const { return m_lines.lineAt(position); }
    qsizetype firstRowOf(qsizetype line) const;
    qsizetype lineOfRow(qsizetype row) const;

    struct Row
    {
        qsizetype line;
        qsizetype start;
        qsizetype end;
        bool lastOfLine;
    };
    // `row` must be below rowCount().
    Row row(qsizetype row) const;
    qsizetype rowOf(qsizetype position) const;
    qreal xOf(qsizetype position) const;
    qsizetype positionAt(qsizetype row, qreal x) const;

    struct Selection
    {
        qsizetype start;
        qsizetype end;
        QColor background;
        QColor foreground;
    };
    // Draws `rows` rows from `firstRow` on, the first one's top left at `topLeft`.
    void draw(QPainter& painter, QPointF topLeft, qsizetype firstRow, qsizetype rows,
              const Selection& selection) const;

    std::size_t memoryBytes() const;

private:
    enum class Kind
    {
        Grid,  // rows counted in columns
        Shaped // rows made by QTextLayout
    };
    struct LineRows
    {
        Kind kind;
        qsizetype start;
        qsizetype length;
        std::vector<qsizetype> rowStarts; // from the line's start; the first is 0
        std::shared_ptr<QTextLayout> layout;
        qsizetype rowCount() const { return qsizetype(rowStarts.size()); }
        qsizetype rowEnd(qsizetype row) const
        {
            return row + 1 < rowCount() ? rowStarts[std::size_t(row) + 1] : length;
        }
    };

    Kind kindOf(qsizetype line, qsizetype length) const;
    qsizetype countRows(qsizetype line) const;
    LineRows rowsOf(qsizetype line) const;
    std::shared_ptr<QTextLayout> shapedLine(qsizetype line, qsizetype start, qsizetype length) const;
    void recountFrom(qsizetype line);
    void updateColumns();

    const QString& m_text;
    TranscriptLines m_lines;
    // Lines taking more than one row, in order, each with the extra rows of all such lines up to
    // and including it; every other line takes one row, so the table costs nothing until lines wrap.
    struct WrappedLine
    {
        qsizetype line;
        qsizetype rows;
        qsizetype extraRowsThrough;
    };
    std::vector<WrappedLine> m_wrapped;
    QFont m_font;
    int m_width{0};
    int m_rowHeight{1};
    int m_ascent{0};
    qreal m_columnWidth{1};
    qsizetype m_columns{qsizetype(1) << 40};
    // Shaped lines seen lately; dropped whenever the width, the font or the line changes.
    mutable QHash<qsizetype, std::shared_ptr<QTextLayout>> m_shaped;
};
