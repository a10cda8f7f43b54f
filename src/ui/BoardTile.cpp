#include "ui/BoardTile.h"

#include "ui/StateColors.h"

#include <QFontMetrics>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QFont fontOf(const QFont& base, int pixels, bool bold)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel* makeLabel(QWidget* parent, int pixels, bool bold)
{
    auto* label = new QLabel(parent);
    // Slot names and failure reasons come from outside: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(fontOf(label->font(), pixels, bold));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return label;
}

} // namespace

BoardTile::BoardTile(QWidget* parent)
    : QFrame(parent)
{
    setAutoFillBackground(true);
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_title = makeLabel(this, minimumTextPixels, false);
    m_title->setWordWrap(true);
    m_word = makeLabel(this, largestWordPixels, true);
    m_detail = makeLabel(this, minimumTextPixels, false);
    m_detail->setWordWrap(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    column->addWidget(m_title);
    // The word and what goes with it stay together in the middle, whether there is a reason or not.
    column->addStretch(1);
    column->addWidget(m_word);
    column->addWidget(m_detail);
    column->addStretch(1);
    showFace(QString(), BoardTileFaces::withoutUpload(BoardWithoutUpload::StationModeOff));
}

QColor BoardTile::fillFor(BoardTileFace::Look look)
{
    switch (look) {
    case BoardTileFace::Look::Idle:
        return StateColors::idleTileFill();
    case BoardTileFace::Look::Busy:
        return StateColors::busyTileFill();
    case BoardTileFace::Look::Passed:
        return StateColors::success();
    case BoardTileFace::Look::Failed:
        return StateColors::failure();
    case BoardTileFace::Look::Stopped:
        return StateColors::warning();
    }
    return StateColors::idleTileFill();
}

void BoardTile::showFace(const QString& title, const BoardTileFace& face)
{
    m_face = face;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, fillFor(face.look));
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    m_title->setText(title);
    m_word->setText(face.word);
    m_detail->setText(face.detail);
    m_detail->setVisible(!face.detail.isEmpty());
    setAccessibleName(title);
    setAccessibleDescription(face.text());
    fitWord();
}

void BoardTile::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    fitWord();
}

void BoardTile::fitWord()
{
    // As large as the tile's width lets the whole word be, between the smallest text the view allows and
    // the largest that still leaves room for the reason below.
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    const int room = std::max(1, width() - margins.left() - margins.right());
    int pixels = largestWordPixels;
    while (pixels > minimumTextPixels &&
           QFontMetrics(fontOf(m_word->font(), pixels, true)).horizontalAdvance(m_face.word) > room)
        pixels -= 2;
    if (m_word->font().pixelSize() != pixels)
        m_word->setFont(fontOf(m_word->font(), pixels, true));
}
