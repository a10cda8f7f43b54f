// Cost on the GUI thread of the operator view at 1366 x 768 with eight tiles: one tile's percent moving
// on (what every progress step of every board costs, its drawing included), a tile changing its word and
// colour, and all tiles made anew (a board plugged in or pulled out).
#include "station/BoardTileModel.h"
#include "station/OperatorCounts.h"
#include "ui/OperatorView.h"
#include "ui/WindowState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int tiles = 8;
constexpr int runs = 400;

struct Figures
{
    double medianUs;
    double worstUs;
};

Figures measure(const std::function<void(int)>& step)
{
    std::vector<double> costs;
    costs.reserve(runs);
    QElapsedTimer timer;
    for (int run = 0; run < runs; ++run) {
        timer.start();
        step(run);
        // The layout and the frame the change asks for.
        QCoreApplication::processEvents();
        costs.push_back(timer.nsecsElapsed() / 1000.0);
    }
    std::sort(costs.begin(), costs.end());
    return {costs[costs.size() / 2], costs.back()};
}

void setTile(QStandardItem& item, const QString& word, const QString& detail, BoardTileFace::Look look)
{
    item.setData(word, BoardTileModel::WordRole);
    item.setData(detail, BoardTileModel::DetailRole);
    item.setData(QVariant::fromValue(look), BoardTileModel::LookRole);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    WindowState state;
    OperatorCounts counts;
    QStandardItemModel model;
    for (int row = 0; row < tiles; ++row) {
        auto* item = new QStandardItem;
        item->setData(QStringLiteral("/dev/ttyACM%1").arg(row), BoardTileModel::TitleRole);
        setTile(*item, QStringLiteral("Flashing"), QStringLiteral("0 %"), BoardTileFace::Look::Busy);
        model.appendRow(item);
    }
    OperatorView view(state, model, counts);
    view.resize(1366, 768);
    view.show();
    QCoreApplication::processEvents();

    const Figures percent = measure([&model](int run) {
        setTile(*model.item(run % tiles), QStringLiteral("Flashing"), QStringLiteral("%1 %").arg(run % 100),
                BoardTileFace::Look::Busy);
    });
    const Figures word = measure([&model](int run) {
        // Each tile turns in turn, from PASS to FAIL and back.
        const bool failed = (run / tiles) % 2 == 0;
        setTile(*model.item(run % tiles), failed ? QStringLiteral("FAIL") : QStringLiteral("PASS"),
                failed ? QStringLiteral("ser_open(): can't open device \"/dev/ttyACM0\": Device or resource busy")
                       : QString(),
                failed ? BoardTileFace::Look::Failed : BoardTileFace::Look::Passed);
    });
    const Figures rebuild = measure([&model](int) {
        // A board pulled out and another plugged in: the tiles are made anew.
        QList<QStandardItem*> taken = model.takeRow(tiles - 1);
        model.appendRow(taken);
    });

    QTextStream out(stdout);
    out << "| operator view, 8 tiles at 1366 x 768 (" << runs << " runs) | median | worst |\n";
    out << "|---|---|---|\n";
    const auto row = [&out](const char* what, const Figures& figures) {
        out << "| " << what << " | " << QString::number(figures.medianUs / 1000.0, 'f', 2) << " ms | "
            << QString::number(figures.worstUs / 1000.0, 'f', 2) << " ms |\n";
    };
    row("a tile's percent moves on", percent);
    row("a tile turns to PASS or FAIL with a reason", word);
    row("a board comes or goes: every tile made anew", rebuild);
    return 0;
}
