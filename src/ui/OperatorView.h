#pragma once

#include "station/OperatorJobSummary.h"

#include <QList>
#include <QWidget>
#include <optional>

class BoardTile;
class OperatorCounts;
class QAbstractItemModel;
class QGridLayout;
class QLabel;
class QPushButton;
class WindowState;

// The station screen made to be read from two metres: the job and its image, the counts since the job
// was opened, one tile per board (BoardTileModel), and one large button that starts and stops station
// mode. It draws what it is given; nothing in it changes the job.
class OperatorView : public QWidget
{
    Q_OBJECT

public:
    // `tiles`: a BoardTileModel.
    OperatorView(WindowState& state, QAbstractItemModel& tiles, OperatorCounts& counts,
                 QWidget* parent = nullptr);

    // The job open; none: the chosen image, and no job's name.
    void setJob(const std::optional<OperatorJobSummary>& job);

    // How many tiles go side by side for `count` boards: one row up to three, two rows of two for four,
    // two rows of four up to eight, and so on.
    static int columnsFor(int count);

    QList<BoardTile*> tiles() const { return m_tiles; }
    QPushButton& stationButton() const { return *m_stationButton; }
    QLabel& jobLabel() const { return *m_jobName; }
    QLabel& imageLabel() const { return *m_image; }
    QLabel& countsLabel() const { return *m_counts; }
    QLabel& serialNumbersLeftLabel() const { return *m_serialNumbersLeft; }

Q_SIGNALS:
    void stationModeRequested(bool on);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showJob();
    void showCounts();
    void showSerialNumbersLeft();
    void showStationMode();
    void rebuildTiles();
    void showTile(int row);

    WindowState& m_state;
    QAbstractItemModel& m_model;
    OperatorCounts& m_operatorCounts;
    std::optional<OperatorJobSummary> m_job;
    QLabel* m_jobName;
    QLabel* m_image;
    QLabel* m_counts;
    QLabel* m_serialNumbersLeft;
    QLabel* m_noBoards;
    QWidget* m_tileArea;
    QGridLayout* m_grid;
    QList<BoardTile*> m_tiles;
    QPushButton* m_stationButton;
};
