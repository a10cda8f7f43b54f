/*
 * Drives an UploadProgressBar through uploads from start to finish and checks what its labels, bar
 * and fill colour show after the steps. Each test builds a Fixture, which shows the widget on a
 * clock held in a plain number, and the upload tests then call start, setProgress and finish in
 * the order an upload would. Between calls, seen() reads the child widgets into a snapshot that is
 * compared with fixed texts and values. Elapsed times come out exact because the clock moves only
 * when a test adds to it.
 */
#include "ui/UploadProgressBar.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

namespace {

using Phase = UploadProgress::Phase;
using State = UploadProgress::State;

// What a person sees of the widget.
struct Seen
{
    QString mark;
    QString phase;
    QString elapsed;
    // True when the bar's minimum and maximum are both 0, the range at which QProgressBar shows a
    // busy bar instead of a percentage.
    bool indeterminate = false;
    int value = 0;
};

// Reads the children by object name, so the names here must match the ones the widget sets:
// findChild returns null for an unknown name, and the result is used at once. The braces fill Seen
// by position, so their order must follow its fields.
Seen seen(const UploadProgressBar& widget)
{
    const auto* bar = widget.findChild<QProgressBar*>(QStringLiteral("uploadProgressBar"));
    return {widget.findChild<QLabel*>(QStringLiteral("uploadProgressMark"))->text(),
            widget.findChild<QLabel*>(QStringLiteral("uploadProgressPhase"))->text(),
            widget.findChild<QLabel*>(QStringLiteral("uploadProgressElapsed"))->text(),
            bar->minimum() == 0 && bar->maximum() == 0, bar->value()};
}

// The bar's fill a little way in from its left end, where any progress above a few percent is drawn.
QColor fillOf(const UploadProgressBar& widget)
{
    auto* bar = widget.findChild<QProgressBar*>(QStringLiteral("uploadProgressBar"));
    const QImage image = bar->grab().toImage();
    // On a bar 400 pixels wide this is x = 23, which a fill of 20 % (80 pixels) covers well.
    return image.pixelColor(image.width() / 20 + 3, image.height() / 2);
}

// The saturation test matters as much as the hue: a grey pixel has hue -1, which lies within 20 of
// a red near 0 and would otherwise pass for it.
bool looksLike(const QColor& seen, const QColor& meant)
{
    // The style shades the fill; its hue stays.
    return qAbs(seen.hsvHue() - meant.hsvHue()) < 20 && seen.hsvSaturation() > 100;
}

} // namespace

class UploadProgressBarTest : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // In milliseconds. Declared before the widget, so it is destroyed after it and the clock
        // callback never reads a dead value.
        qint64 now = 500000;
        UploadProgressBar widget;

        Fixture()
        {
            // Set before any start(), so that the start time and every later reading come from the
            // same clock.
            widget.setClock([this] { return now; });
            widget.resize(500, widget.sizeHint().height());
            // fillOf() and the timer test look at a widget on screen. A failed QVERIFY would only
            // leave this constructor and let the test run on, hence qFatal below.
            widget.show();
            if (!QTest::qWaitForWindowExposed(&widget))
                qFatal("not exposed");
        }
    };

private Q_SLOTS:
    void idleShowsNothing()
    {
        Fixture f;
        const Seen idle = seen(f.widget);
        QCOMPARE(f.widget.look(), UploadProgressBar::Look::Idle);
        QCOMPARE(idle.phase, QString());
        QCOMPARE(idle.elapsed, QString());
        QCOMPARE(idle.mark, QString());
        QVERIFY(!idle.indeterminate);
        QCOMPARE(idle.value, 0);
    }

    void followsAnUploadToItsSuccess()
    {
        Fixture f;
        f.widget.start();
        Seen now = seen(f.widget);
        QCOMPARE(f.widget.look(), UploadProgressBar::Look::Waiting);
        QVERIFY(now.indeterminate);
        QCOMPARE(now.phase, QStringLiteral("Waiting for the board"));
        QCOMPARE(now.elapsed, QStringLiteral("0:00"));

        // 3400 ms shows as 0:03, since part seconds are dropped; with the 71900 ms added later the
        // total is 75300 ms, shown as 1:15.
        f.now += 3400;
        f.widget.setProgress({Phase::Writing, 46, State::Running});
        now = seen(f.widget);
        QCOMPARE(f.widget.look(), UploadProgressBar::Look::Running);
        QVERIFY(!now.indeterminate);
        // Writing fills the first half of the one bar.
        QCOMPARE(now.value, 23);
        QCOMPARE(now.phase, QStringLiteral("Writing 46 %"));
        QCOMPARE(now.elapsed, QStringLiteral("0:03"));
        QCOMPARE(now.mark, QString());

        f.now += 71900;
        f.widget.setProgress({Phase::Verifying, 80, State::Running});
        now = seen(f.widget);
        // Verifying fills the second half: 50 + 80 / 2 = 90.
        QCOMPARE(now.value, 90);
        QCOMPARE(now.phase, QStringLiteral("Verifying 80 %"));
        QCOMPARE(now.elapsed, QStringLiteral("1:15"));

        // Flashed: the boot check listens for the board's line, the bar full.
        f.widget.setProgress({Phase::Checking, 0, State::Running});
        now = seen(f.widget);
        QCOMPARE(now.value, 100);
        QCOMPARE(now.phase, QStringLiteral("Checking"));
        QCOMPARE(now.mark, QString());

        f.widget.setProgress({Phase::Checking, 100, State::Completed});
        f.widget.finish(true);
        now = seen(f.widget);
        QCOMPARE(f.widget.look(), UploadProgressBar::Look::Succeeded);
        QCOMPARE(now.value, 100);
        QCOMPARE(now.mark, QStringLiteral("✓"));
        QCOMPARE(now.phase, QStringLiteral("Done"));
        QVERIFY2(looksLike(fillOf(f.widget), UploadProgressBar::successColor()),
                 qPrintable(fillOf(f.widget).name()));

        // The time stops with the upload.
        f.now += 60000;
        // Real time has to pass here so that a timer still running could redraw the label; it
        // would then read 2:15.
        QTest::qWait(600);
        QCOMPARE(seen(f.widget).elapsed, QStringLiteral("1:15"));
    }

    // Each row gives the last progress before finish(false), then the bar value and text expected.
    // The value follows the halves of the bar: writing at 40 gives 20, verifying at 46 gives 50 +
    // 23 = 73.
    void stopsRedWhereItFailed_data()
    {
        QTest::addColumn<UploadProgress>("last");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("phase");
        QTest::newRow("the bar failed")
            << UploadProgress{Phase::Writing, 40, State::Failed} << 20 << "Writing failed at 40 %";
        // The state is still Running here, so the failure text has to come from finish(false) and
        // not from the progress itself.
        QTest::newRow("the tool ended while a phase ran")
            << UploadProgress{Phase::Verifying, 46, State::Running} << 73 << "Verifying failed at 46 %";
        // The bar keeps what the writing reached.
        QTest::newRow("before any phase") << UploadProgress{} << 10 << "Failed before writing began";
        QTest::newRow("flashed, but the boot check failed")
            << UploadProgress{Phase::Checking, 100, State::Failed} << 100 << "Boot check failed";
    }

    void stopsRedWhereItFailed()
    {
        QFETCH(UploadProgress, last);
        QFETCH(int, value);
        QFETCH(QString, phase);
        Fixture f;
        f.widget.start();
        // Puts the bar at 10 before the row's own progress arrives; the row with an empty
        // UploadProgress expects that 10 to stay.
        f.widget.setProgress({Phase::Writing, 20, State::Running});
        f.widget.setProgress(last);
        f.now += 9000;
        f.widget.finish(false);
        const Seen now = seen(f.widget);
        QCOMPARE(f.widget.look(), UploadProgressBar::Look::Failed);
        QVERIFY(!now.indeterminate);
        QCOMPARE(now.value, value);
        QCOMPARE(now.phase, phase);
        QCOMPARE(now.mark, QStringLiteral("✗"));
        QCOMPARE(now.elapsed, QStringLiteral("0:09"));
        // At 10 the fill ends close to the pixel that fillOf() samples, so the colour is checked
        // only for rows that reach further.
        if (value > 10)
            QVERIFY2(looksLike(fillOf(f.widget), UploadProgressBar::failureColor()),
                     qPrintable(fillOf(f.widget).name()));

        // A late word from the output changes nothing; a new upload starts afresh.
        f.widget.setProgress({Phase::Done, 100, State::Completed});
        QCOMPARE(seen(f.widget).phase, phase);
        // Starts straight after a failure, with no reset() between, so start() itself must clear
        // the mark, the time and the old bar value's range.
        f.widget.start();
        QCOMPARE(seen(f.widget).mark, QString());
        QVERIFY(seen(f.widget).indeterminate);
        QCOMPARE(seen(f.widget).elapsed, QStringLiteral("0:00"));
        f.widget.reset();
        QCOMPARE(f.widget.look(), UploadProgressBar::Look::Idle);
        QCOMPARE(seen(f.widget).elapsed, QString());
    }

    // One bar for the whole upload: each phase's own percent beside it, the bar only ever forward.
    void oneBarNeverMovesBack()
    {
        Fixture f;
        f.widget.start();
        // The steps build on each other and their order matters. Writing 63 gives 31, as the half
        // is cut off, and the late Writing 10 would give 5 but the bar stays at 70 while the text
        // still follows the new phase.
        const QList<std::pair<UploadProgress, std::pair<int, QString>>> steps{
            {{Phase::Erasing, 100, State::Running}, {0, "Erasing 100 %"}},
            {{Phase::Writing, 0, State::Running}, {0, "Writing 0 %"}},
            {{Phase::Writing, 63, State::Running}, {31, "Writing 63 %"}},
            {{Phase::Writing, 100, State::Completed}, {50, "Writing 100 %"}},
            {{Phase::Verifying, 0, State::Running}, {50, "Verifying 0 %"}},
            {{Phase::Verifying, 40, State::Running}, {70, "Verifying 40 %"}},
            // A stray redraw of an earlier phase does not pull the bar back.
            {{Phase::Writing, 10, State::Running}, {70, "Writing 10 %"}},
            {{Phase::Verifying, 100, State::Completed}, {100, "Verifying 100 %"}},
        };
        int previous = 0;
        for (const auto& [progress, expected] : steps) {
            f.widget.setProgress(progress);
            const Seen now = seen(f.widget);
            QCOMPARE(now.value, expected.first);
            QCOMPARE(now.phase, expected.second);
            QVERIFY(now.value >= previous);
            previous = now.value;
        }
    }

    void theTimeRunsOnItsOwn()
    {
        Fixture f;
        f.widget.start();
        // No setProgress follows, so only the widget's own refresh can bring the label to 1:05.
        // The wait is in real time, while the test clock stands still at 65 seconds.
        f.now += 65000;
        QTRY_COMPARE_WITH_TIMEOUT(seen(f.widget).elapsed, QStringLiteral("1:05"), 3000);
    }
};

QTEST_MAIN(UploadProgressBarTest)
#include "tst_UploadProgressBar.moc"
