#pragma once

#include "station/BoardTileFace.h"

#include <QFrame>

class QLabel;

// One board on the operator view: its slot (or port) above, its state in one large word, and the percent
// or reason below it, white on the state's fill. Every text is shown whole: the reason wraps, and the
// word is made as large as the tile's width allows, never smaller than minimumTextPixels.
class BoardTile : public QFrame
{
    Q_OBJECT

public:
    static constexpr int minimumTextPixels = 28;
    static constexpr int largestWordPixels = 64;

    explicit BoardTile(QWidget* parent = nullptr);

    void showFace(const QString& title, const BoardTileFace& face);
    const BoardTileFace& face() const { return m_face; }
    static QColor fillFor(BoardTileFace::Look look);

    QLabel& titleLabel() const { return *m_title; }
    QLabel& wordLabel() const { return *m_word; }
    QLabel& detailLabel() const { return *m_detail; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitWord();

    BoardTileFace m_face;
    QLabel* m_title;
    QLabel* m_word;
    QLabel* m_detail;
};
