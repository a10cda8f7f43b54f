#pragma once

#include "boards/BoardIdentity.h"
#include "boards/WatchedBoard.h"

#include <QList>
#include <QUuid>

// Which boards are ticked for the next upload. Ticking a board flashes it, so nothing is ticked by
// itself where it could be the wrong board:
// - until the first listing of a launch has settled, nothing is ticked automatically;
// - then the remembered boards that are present are ticked; with none of them present, a lone board is;
// - later, a board plugged in is ticked by itself only when it is then the only board and nothing is
//   ticked, and a board ticked by itself is unticked when a second one appears (one the operator ticked
//   stays);
// - "Detect Boards" is a fresh choice: the one board it finds is ticked, two or more leave none;
// - after a batch, the boards it flashed are unticked and those it did not (failed, cancelled) are
//   ticked, so the next press flashes exactly what is left to do.
// Free of processes and widgets, so sequences of events are tested as one table.
class BoardChoice
{
public:
    explicit BoardChoice(QList<BoardIdentity> remembered = {});

    // The boards there at launch have all been reported; `present` is the list now.
    void firstListingSettled(const QList<WatchedBoard>& present);
    // The list changed: boards plugged in (`plugged`) or pulled out.
    void boardsChanged(const QList<WatchedBoard>& present, const QList<WatchedBoard>& plugged = {});
    // A detection started: the choice so far is forgotten at once.
    void detectionStarted();
    // A detection found `found`; the list shows `present` afterwards.
    void detected(const QList<ArduinoBoard>& found, const QList<WatchedBoard>& present);
    // The operator ticked exactly these boards.
    void operatorTicked(const QList<QUuid>& ids, const QList<WatchedBoard>& present);
    // A batch the operator started has ended: `flashed` went through, `notFlashed` did not. A board
    // that came back under another id during the batch (the port re-enumerated) is still the board.
    void batchEnded(const QList<BoardIdentity>& flashed, const QList<BoardIdentity>& notFlashed,
                    const QList<WatchedBoard>& present);

    bool hasSettled() const { return m_settled; }
    // In the list's order.
    const QList<QUuid>& ticked() const { return m_ticked; }
    // What to remember of the choice: the boards ticked now, and nothing before the first listing has
    // settled (the remembered boards may still come).
    QList<BoardIdentity> toRemember(const QList<WatchedBoard>& present) const;

private:
    void tickAutomatically(const WatchedBoard& board);
    void keepPresent(const QList<WatchedBoard>& present);

    QList<BoardIdentity> m_remembered;
    bool m_settled = false;
    QList<QUuid> m_ticked;
    // The ticked boards the operator did not tick.
    QList<QUuid> m_automatic;
};
