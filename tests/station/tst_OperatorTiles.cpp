#include "FakeSysfs.h"
#include "FileBytes.h"
#include "StandInDesk.h"
#include "StandInImage.h"
#include "StationFixture.h"
#include "StationLaunch.h"
#include "station/BoardTileModel.h"
#include "station/OperatorCounts.h"

#include <QSignalSpy>
#include <QTest>

// These types travel inside QVariant, as test columns and as the argument a QSignalSpy records, so
// they must be known to the meta-type system before QFETCH or value() can give them back.
Q_DECLARE_METATYPE(TileUpload)
Q_DECLARE_METATYPE(UploadOutcome)
Q_DECLARE_METATYPE(OperatorCue)

namespace {

// The longest a QTRY check may take. Such a check returns as soon as its condition holds, so a
// generous limit costs time only when a test fails.
constexpr int waitMs = 20000;
const QString acm0 = QStringLiteral("/dev/ttyACM0");
const QString acm1 = QStringLiteral("/dev/ttyACM1");
const QString acm2 = QStringLiteral("/dev/ttyACM2");

using Look = BoardTileFace::Look;
using Phase = UploadProgress::Phase;

// The state is Running whatever the phase, so at(Phase::Done, 100) stands for a tool that has
// verified the board but has not ended yet.
UploadProgress at(Phase phase, int percent)
{
    return {phase, percent, UploadProgress::State::Running};
}

// What each tile says, in port order: "title | text".
QStringList shown(const BoardTileModel& tiles)
{
    // The rows are taken in the model's own order, so comparing the whole list also checks where
    // each board's tile stands. data() without a role gives the display text.
    QStringList texts;
    for (int row = 0; row < tiles.rowCount(); ++row) {
        const QModelIndex index = tiles.index(row);
        texts.append(index.data(BoardTileModel::TitleRole).toString() + " | " + index.data().toString());
    }
    return texts;
}

} // namespace

// The operator view's rules without a window: what each board's tile says and in which colour, and the
// counts and sounds of the uploads that end.
class OperatorTilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected texts are fixed strings, so the default locale is pinned before the first test;
    // anything formatted through it then comes out alike on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The initializers name only the fields that decide the face, and the rest keep their
    // defaults. "word" is the bare state, while "text" may add a percentage or a reason to it:
    // "Flashing" becomes "Flashing 40 %".
    void aTileSaysWhereItsUploadStands_data()
    {
        QTest::addColumn<TileUpload>("upload");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Look>("look");

        QTest::newRow("held, not started") << TileUpload{} << "Waiting"
                                           << "Waiting" << Look::Idle;
        QTest::newRow("waiting for the bootloader") << TileUpload{.started = true} << "Flashing"
                                                    << "Flashing" << Look::Busy;
        // Erasing at 100 shows no percentage, whereas writing at 40 does: a full count here would
        // look like a finished upload although the writing has yet to come.
        QTest::newRow("erasing") << TileUpload{.started = true, .progress = at(Phase::Erasing, 100)}
                                 << "Flashing"
                                 << "Flashing" << Look::Busy;
        QTest::newRow("writing") << TileUpload{.started = true, .progress = at(Phase::Writing, 40)}
                                 << "Flashing"
                                 << "Flashing 40 %" << Look::Busy;
        QTest::newRow("verifying") << TileUpload{.started = true, .progress = at(Phase::Verifying, 80)}
                                   << "Verifying"
                                   << "Verifying 80 %" << Look::Busy;
        // Without an outcome the tile stays busy, even at 100 percent of the last phase; PASS is
        // said only once the outcome is Done.
        QTest::newRow("verified, the tool still ending")
            << TileUpload{.started = true, .progress = at(Phase::Done, 100)} << "Verifying"
            << "Verifying 100 %" << Look::Busy;
        // The wait for the next attempt outranks the progress left over from the last one, so the
        // 12 percent must not show.
        QTest::newRow("between two attempts")
            << TileUpload{.started = true, .waitingToRetry = true, .progress = at(Phase::Writing, 12)}
            << "Retrying"
            << "Retrying" << Look::Busy;
        QTest::newRow("pass") << TileUpload{.started = true, .outcome = UploadOutcome::Done} << "PASS"
                              << "PASS" << Look::Passed;
        QTest::newRow("fail with its reason") << TileUpload{.started = true,
                                                            .outcome = UploadOutcome::Failed,
                                                            .reason = "the board did not answer"}
                                              << "FAIL"
                                              << "FAIL: the board did not answer" << Look::Failed;
        // No reason is set here, so the words "timed out" have to come from the outcome itself.
        QTest::newRow("timed out") << TileUpload{.started = true, .outcome = UploadOutcome::TimedOut}
                                   << "FAIL"
                                   << "FAIL: timed out" << Look::Failed;
        QTest::newRow("cancelled") << TileUpload{.started = true, .outcome = UploadOutcome::Cancelled}
                                   << "CANCELLED"
                                   << "CANCELLED" << Look::Stopped;
        // boardWaits outranks the outcome: a board due to be flashed again must not keep showing
        // the PASS of its previous round.
        QTest::newRow("passed, the board waits to be flashed again")
            << TileUpload{.started = true, .outcome = UploadOutcome::Done, .boardWaits = true} << "Waiting"
            << "Waiting" << Look::Idle;
    }

    // word and text() are compared separately because they differ when a percentage or a reason is
    // added, and a face could get one right and the other wrong.
    void aTileSaysWhereItsUploadStands()
    {
        QFETCH(TileUpload, upload);
        QFETCH(QString, word);
        QFETCH(QString, text);
        QFETCH(Look, look);
        const BoardTileFace face = BoardTileFaces::of(upload);
        QCOMPARE(face.word, word);
        QCOMPARE(face.text(), text);
        QCOMPARE(face.look, look);
    }

    // A board with no upload has three possible reasons for that, and each needs its own face.
    // Only the board left alone has a text longer than its word, as it tells the operator what to
    // do.
    void aBoardWithoutAnUploadSaysWhatGetsItFlashed()
    {
        QCOMPARE(BoardTileFaces::withoutUpload(BoardWithoutUpload::StationModeOff).text(),
                 QStringLiteral("Idle"));
        QCOMPARE(BoardTileFaces::withoutUpload(BoardWithoutUpload::Waits).text(), QStringLiteral("Waiting"));
        const BoardTileFace leftAlone = BoardTileFaces::withoutUpload(BoardWithoutUpload::LeftAlone);
        QCOMPARE(leftAlone.word, QStringLiteral("Replug"));
        QCOMPARE(leftAlone.text(), QStringLiteral("Replug to flash it"));
        QCOMPARE(leftAlone.look, Look::Idle);
    }

    // The yield is the share of passes among passes and failures, cut down to a whole percent.
    // With neither counted there is nothing to divide by, and a dash stands in place of a number.
    void theCountsAndTheirYield_data()
    {
        QTest::addColumn<QList<UploadOutcome>>("outcomes");
        QTest::addColumn<int>("passed");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("yield");
        QTest::addColumn<QList<OperatorCue>>("cues");

        using O = UploadOutcome;
        using C = OperatorCue;
        QTest::newRow("nothing yet") << QList<O>{} << 0 << 0 << "–" << QList<C>{};
        QTest::newRow("one pass") << QList<O>{O::Done} << 1 << 0 << "100 %" << QList<C>{C::Pass};
        QTest::newRow("a failure and a time-out")
            << QList<O>{O::Failed, O::TimedOut} << 0 << 2 << "0 %" << QList<C>{C::Fail, C::Fail};
        QTest::newRow("three of four") << QList<O>{O::Done, O::Failed, O::Done, O::Done} << 3 << 1 << "75 %"
                                       << QList<C>{C::Pass, C::Fail, C::Pass, C::Pass};
        QTest::newRow("cancelled counts as nothing and makes no sound")
            << QList<O>{O::Cancelled, O::Done, O::Cancelled} << 1 << 0 << "100 %" << QList<C>{C::Pass};
        // 199 of 200 is not shown as if none had failed.
        QList<O> nearlyAll(199, O::Done);
        // 199 passes and 1 failure make 99.5 percent, which rounding to the nearest whole number
        // would turn into "100 %".
        nearlyAll.append(O::Failed);
        QList<C> nearlyAllCues(199, C::Pass);
        nearlyAllCues.append(C::Fail);
        QTest::newRow("199 of 200") << nearlyAll << 199 << 1 << "99 %" << nearlyAllCues;
        // 2 of 3 is 66.67 percent; the expected 66 shows that the yield is cut and not rounded up
        // to 67.
        QTest::newRow("two of three") << QList<O>{O::Done, O::Done, O::Failed} << 2 << 1 << "66 %"
                                      << QList<C>{C::Pass, C::Pass, C::Fail};
    }

    void theCountsAndTheirYield()
    {
        QFETCH(QList<UploadOutcome>, outcomes);
        QFETCH(int, passed);
        QFETCH(int, failed);
        QFETCH(QString, yield);
        QFETCH(QList<OperatorCue>, cues);
        OperatorCounts counts;
        QList<OperatorCue> played;
        // Sender and receiver live in one thread, so the lambda runs inside count() and the list
        // is complete, in order, as soon as the loop ends.
        connect(&counts, &OperatorCounts::cued, &counts, [&played](OperatorCue cue) { played.append(cue); });
        for (const UploadOutcome outcome : outcomes)
            counts.count(outcome);
        QCOMPARE(counts.passed(), passed);
        QCOMPARE(counts.failed(), failed);
        QCOMPARE(counts.yieldText(), yield);
        QCOMPARE(played, cues);
    }

    // The second argument marks the image as refused. The operator still hears the failure, but no
    // board is to blame, so neither the failed count nor the yield moves and the dash stays.
    void aRefusedImageSoundsAFailureButIsNoBoardsFailure()
    {
        OperatorCounts counts;
        QSignalSpy cued(&counts, &OperatorCounts::cued);
        counts.count(UploadOutcome::Failed, true);
        QCOMPARE(counts.failed(), 0);
        QCOMPARE(counts.yieldText(), QStringLiteral("–"));
        QCOMPARE(cued.count(), 1);
        QCOMPARE(cued.first().first().value<OperatorCue>(), OperatorCue::Fail);
    }

    void aJobOpenedCountsFromNothing()
    {
        OperatorCounts counts;
        counts.count(UploadOutcome::Done);
        counts.count(UploadOutcome::Failed);
        // The spy is attached after the two counts above, so the single change it sees belongs to
        // restart().
        QSignalSpy changed(&counts, &OperatorCounts::changed);
        counts.restart();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(counts.passed(), 0);
        QCOMPARE(counts.failed(), 0);
        QCOMPARE(counts.yieldText(), QStringLiteral("–"));
        // Had the earlier pass and failure survived, this pass would make 2 of 3, or "66 %"; "100
        // %" proves that counting began anew.
        counts.count(UploadOutcome::Done);
        QCOMPARE(counts.yieldText(), QStringLiteral("100 %"));
    }

    void theTilesFollowTheStationsBoardsAndUploads()
    {
        const StandInDesk desk;
        // The first board sits in a named slot; the second one's port cannot be opened.
        QTemporaryDir sys;
        // Only ttyACM0 gets a sysfs entry, so it alone has a slot, 1-1.2. The tiles of the other
        // two boards are therefore titled with their ports.
        QVERIFY(addTtyToSysfs(sys.path(), "ttyACM0", acmDevicePath("1-1/1-1.2")));
        // The script fails at once for ttyACM1 with the tool's own wording, which must reach the
        // tile; any other port succeeds after 0.3 s.
        desk.setUpload("[ \"$port\" = /dev/ttyACM1 ] && { echo \"avrdude: ser_open(): can't open device "
                       "\\\"$port\\\": Device or resource busy\" >&2; exit 1; }\n"
                       "sleep 0.3; echo 'avrdude: 1 bytes of flash verified' >&2");
        StationFixture fixture(std::chrono::milliseconds(300), {}, sys.path());
        BoardTileModel tiles(fixture.station);
        OperatorCounts counts;
        // Following starts before the launch, so that no upload can end uncounted.
        counts.follow(fixture.station);
        QList<OperatorCue> cues;
        connect(&counts, &OperatorCounts::cued, &counts, [&cues](OperatorCue cue) { cues.append(cue); });

        launchStationWith(fixture, desk, {acm0}, waitMs);
        fixture.station.nameSlot("1-1.2", "Left 2");
        // Station mode is still off, so the tile says Idle, already under the name just given to
        // its slot.
        QTRY_COMPARE_WITH_TIMEOUT(shown(tiles), QStringList{"Left 2 | Idle"}, waitMs);
        const QString image = desk.home().scratchPath() + QStringLiteral("/blink.hex");
        replaceFile(image, smallestImage);
        fixture.station.setImage(image);
        // The image is read in the background. Waiting for its acceptance makes sure that station
        // mode starts with an image it can flash.
        QTRY_VERIFY_WITH_TIMEOUT(fixture.station.imageGuard().accepted().has_value(), waitMs);
        fixture.station.setStationMode(true);
        QVERIFY(fixture.station.stationMode());
        // There before station mode came on: it is flashed once it is plugged in again.
        QTRY_COMPARE_WITH_TIMEOUT(shown(tiles), QStringList{"Left 2 | Replug to flash it"}, waitMs);

        // Two boards plugged in: each gets its tile in port order, flashes and says how it went.
        desk.send(StandInDesk::megaAdded(acm2, "SN2"));
        // ttyACM2 is announced before ttyACM1, so tiles in order of arrival would fail the list
        // comparison below.
        desk.send(StandInDesk::megaAdded(acm1, "SN1"));
        QTRY_COMPARE_WITH_TIMEOUT(tiles.rowCount(), 3, waitMs);
        // isUploading() is also false before the first upload begins, so the number of jobs is
        // checked with it: two jobs and none running means that both have ended.
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading() && fixture.station.jobs().jobs().size() == 2,
                                 waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(shown(tiles),
                                  (QStringList{"Left 2 | Replug to flash it",
                                               "/dev/ttyACM1 | FAIL: ser_open(): can't open device "
                                               "\"/dev/ttyACM1\": Device or resource busy",
                                               "/dev/ttyACM2 | PASS"}),
                                  waitMs);
        // The text alone would not show a wrong colour, so the look is checked too. Row 0 is the
        // board that was not flashed, which puts the failure in row 1 and the pass in row 2.
        QCOMPARE(tiles.index(1).data(BoardTileModel::LookRole).value<Look>(), Look::Failed);
        QCOMPARE(tiles.index(2).data(BoardTileModel::LookRole).value<Look>(), Look::Passed);
        QCOMPARE(tiles.index(2).data(BoardTileModel::PortRole).toString(), acm2);

        // The board left alone had no upload and counts as nothing, so one pass and one failure
        // give 1 of 2, or 50 percent.
        QCOMPARE(counts.passed(), 1);
        QCOMPARE(counts.failed(), 1);
        QCOMPARE(counts.yieldText(), QStringLiteral("50 %"));
        QCOMPARE(cues.count(OperatorCue::Pass), 1);
        QCOMPARE(cues.count(OperatorCue::Fail), 1);

        // Station mode switched off: the board that was never flashed is idle; the others still say how
        // they went.
        fixture.station.setStationMode(false);
        // Row 0 had no upload to report, so its text follows the mode; row 2 keeps the result of
        // the upload it had.
        QTRY_COMPARE_WITH_TIMEOUT(tiles.index(0).data().toString(), QStringLiteral("Idle"), waitMs);
        QCOMPARE(tiles.index(2).data().toString(), QStringLiteral("PASS"));

        // Station mode on again with no image to flash: a board plugged in is left alone until plugged in
        // again, and its tile says so rather than wait.
        fixture.station.setStationMode(true);
        // Unplugging ends the earlier reason for leaving this board alone, so what its tile says
        // after it returns comes from the missing image.
        desk.send(StandInDesk::removed(acm0));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.boardPorts(), (QStringList{acm1, acm2}), waitMs);
        fixture.station.setImage(std::nullopt);
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        // While ttyACM0 is away, row 0 belongs to ttyACM1. The ports are checked first so that the
        // tile read next is the right one.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.boardPorts(), (QStringList{acm0, acm1, acm2}), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(tiles.index(0).data().toString(), QStringLiteral("Replug to flash it"),
                                  waitMs);
    }
};

QTEST_MAIN(OperatorTilesTest)
#include "tst_OperatorTiles.moc"
