#include "StationFixture.h"
#include "StationLaunch.h"
#include "station/BoardListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int waitMs = 20000;
const QString acm0 = QStringLiteral("/dev/ttyACM0");
const QString acm1 = QStringLiteral("/dev/ttyACM1");
const QString acm2 = QStringLiteral("/dev/ttyACM2");

QStringList rowsOf(const QAbstractItemModel& model, int role = Qt::DisplayRole)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.index(row, 0).data(role).toString();
    return rows;
}

QStringList tickedRowsOf(const QAbstractItemModel& model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
            rows << model.index(row, 0).data().toString();
    }
    return rows;
}

bool tick(QAbstractItemModel& model, int row, bool ticked)
{
    return model.setData(model.index(row, 0), ticked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

} // namespace

// The board list's rows are the station's boards and its choice: ticking a row asks the station, and the
// rows follow what the station then says.
class BoardListModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsAreTheStationsBoardsInPortOrder()
    {
        const StandInDesk desk;
        StationFixture fixture;
        BoardListModel model(fixture.station);
        const QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        launchStationWith(fixture, desk, {acm1, acm0});

        const QStringList rows{acm0 + " - Arduino Mega or Mega 2560", acm1 + " - Arduino Mega or Mega 2560"};
        QCOMPARE(rowsOf(model), rows);
        // The whole row is its tooltip and what a screen reader says.
        QCOMPARE(rowsOf(model, Qt::ToolTipRole), rows);
        QCOMPARE(rowsOf(model, Qt::AccessibleTextRole), rows);
        QCOMPARE(model.index(1, 0).data(BoardListModel::BoardIdRole).toUuid(),
                 fixture.station.boards().at(1).id);
        QVERIFY(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsUserCheckable));
        QVERIFY(tickedRowsOf(model).isEmpty());

        desk.send(StandInDesk::removed(acm0));
        QTRY_COMPARE_WITH_TIMEOUT(rowsOf(model), QStringList{rows.last()}, waitMs);
    }

    void tickingARowAsksTheStationsChoice()
    {
        const StandInDesk desk;
        StationFixture fixture;
        BoardListModel model(fixture.station);
        const QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        launchStationWith(fixture, desk, {acm0, acm1, acm2});
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        QVERIFY(tick(model, 2, true));
        QCOMPARE(fixture.tickedPorts(), QStringList{acm2});
        QVERIFY(tick(model, 0, true));
        QCOMPARE(fixture.tickedPorts(), (QStringList{acm0, acm2}));
        QCOMPARE(tickedRowsOf(model),
                 (QStringList{acm0 + " - Arduino Mega or Mega 2560", acm2 + " - Arduino Mega or Mega 2560"}));
        QVERIFY(tick(model, 2, false));
        QCOMPARE(fixture.tickedPorts(), QStringList{acm0});
        // Only the ticks changed: the rows stay, each tick told as a change of its own row.
        QCOMPARE(reset.count(), 0);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.last().at(0).toModelIndex().row(), 2);
        QCOMPARE(changed.last().at(2).value<QList<int>>(), QList<int>{Qt::CheckStateRole});

        // Only the tick can be set.
        QVERIFY(!model.setData(model.index(1, 0), QStringLiteral("renamed"), Qt::DisplayRole));
        QCOMPARE(fixture.tickedPorts(), QStringList{acm0});

        // The station's own choice shows too: a ticked board pulled out is neither listed nor ticked.
        fixture.station.tickBoards({fixture.station.boards().at(1).id, fixture.station.boards().at(0).id});
        QCOMPARE(tickedRowsOf(model).size(), 2);
        desk.send(StandInDesk::removed(acm0));
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 2, waitMs);
        QCOMPARE(tickedRowsOf(model), QStringList{acm1 + " - Arduino Mega or Mega 2560"});
        QCOMPARE(fixture.tickedPorts(), QStringList{acm1});
    }
};

QTEST_GUILESS_MAIN(BoardListModelTest)
#include "tst_BoardListModel.moc"
