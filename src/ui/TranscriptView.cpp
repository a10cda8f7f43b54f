#include "ui/TranscriptView.h"

#include "core/WindowState.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace {
constexpr int paneHeight = 200;
constexpr int textPadding = 8;
} // namespace

TranscriptView::TranscriptView(const WindowState& state, Scrolling scrolling, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_state(state)
    , m_scrolling(scrolling)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // An undo stack would keep a second copy of every entry.
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(paneHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    QFont caption = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    caption.setPointSizeF(std::max(7.0, font().pointSizeF() * 0.85));
    setFont(caption);
    document()->setDocumentMargin(textPadding);

    // First display shows the top of whatever is there already; only later changes follow.
    m_endsWithCarriageReturn = m_state.consoleOutput().endsWith(u'\r');
    setPlainText(m_state.consoleOutput());
    connect(&m_state, &WindowState::consoleOutputAppended, this, &TranscriptView::append);
    connect(&m_state, &WindowState::consoleOutputReplaced, this, &TranscriptView::replace);
}

bool TranscriptView::isAtEnd() const
{
    return verticalScrollBar()->value() == verticalScrollBar()->maximum();
}

void TranscriptView::append(const QString& tail)
{
    // The document turns "\r\n" into one line break; one split across two appends must not
    // become two, or the pane would differ from the same transcript shown whole.
    const bool joinsLineBreak = m_endsWithCarriageReturn && tail.startsWith(u'\n');
    m_endsWithCarriageReturn = tail.endsWith(u'\r');
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(joinsLineBreak ? tail.sliced(1) : tail);
    followIfAsked();
}

void TranscriptView::replace()
{
    m_endsWithCarriageReturn = m_state.consoleOutput().endsWith(u'\r');
    setPlainText(m_state.consoleOutput());
    followIfAsked();
}

void TranscriptView::followIfAsked()
{
    if (m_scrolling == Scrolling::FollowOutput)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
