#pragma once

#include "ui/TranscriptLayout.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QTimer>

class ConsoleTranscript;

// A read-only, selectable view of the console transcript in the desktop's fixed-width font (at least
// 10 points), 200 points high unless its owner lets it grow, with long lines wrapped at its width. It
// reads the transcript where the window state keeps it and draws only the rows on screen; changes are
// taken as they come (a line index over the new text) and shown at most once a frame. When following,
// every change brings the last line into view, also when the operator had scrolled up; the first
// display shows the top.
class TranscriptView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum class Scrolling
    {
        FollowOutput,
        StayPut
    };

    TranscriptView(const ConsoleTranscript& state, Scrolling scrolling, QWidget* parent = nullptr);
    ~TranscriptView() override;

    const QString& text() const;
    const TranscriptLayout& layout() const { return m_layout; }
    bool isAtEnd() const;
    QString placeholderText() const { return m_placeholder; }
    void setPlaceholderText(const QString& text);

    // What the view shows: the transcript's lines joined by "\n".
    QString toPlainText() const;
    qsizetype lineCount() const { return m_layout.lineCount(); }
    qsizetype rowCount() const { return m_layout.rowCount(); }
    // The text of each row on screen, top to bottom.
    QStringList visibleRows() const;
    QString rowText(qsizetype row) const;
    // Where the rows' text begins, and how wide it may be, in the viewport.
    QRect textArea() const;

    qsizetype cursorPosition() const { return m_cursor; }
    qsizetype selectionStart() const { return std::min(m_anchor, m_cursor); }
    qsizetype selectionEnd() const { return std::max(m_anchor, m_cursor); }
    bool hasSelection() const { return m_anchor != m_cursor; }
    QString selectedText() const;
    void setSelection(qsizetype anchor, qsizetype position);
    void selectAll();
    void copy() const;

    // Viewport geometry of a position, and the position under a viewport point.
    QRect positionRect(qsizetype position) const;
    qsizetype positionAt(QPoint point) const;
    void scrollToPosition(qsizetype position);
    // Shows the end of the transcript, its last line whole, as soon as the view knows its size: a
    // transcript the operator comes back to is read from where it is now.
    void showEnd();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void append(const QString& tail);
    void replaceTail(qsizetype from, const QString& removedTail);
    void replaceAll();
    void scheduleFrame();
    void showFrame();
    void updateScrollRange();
    qsizetype visibleRowCount() const;
    bool handleNavigation(QKeyEvent* event);
    void moveCursor(qsizetype position, bool keepAnchor);
    void ensureCursorVisible();
    qsizetype nextGrapheme(qsizetype position, int direction) const;
    qsizetype nextWordBoundary(qsizetype position, int direction) const;
    void selectWordAt(qsizetype position);
    void announceSelection();
    void sendPendingInsertion();

    const ConsoleTranscript& m_state;
    const Scrolling m_scrolling;
    TranscriptLayout m_layout;
    QString m_placeholder;
    qsizetype m_anchor{0};
    qsizetype m_cursor{0};
    qreal m_desiredX{-1};
    bool m_selectingWithMouse{false};
    QTimer m_frameTimer;
    QElapsedTimer m_sinceFrame;
    // Start of text appended since the last frame that assistive technology has not been told of.
    qsizetype m_unannouncedFrom{-1};
    // showEnd() was asked and the view has not been drawn since.
    bool m_showEnd{false};
};
