/*
 * Checks the console transcript from its storage in WindowState to the rows on screen, the
 * clipboard and the accessibility interface. Tests change the text through WindowState, and a
 * TranscriptView, alone or inside a ConsolePanel, wraps it into rows and scrolls. The view gathers
 * changes until the next frame, so checks of scrolling retry or wait while the event loop runs.
 * States are declared before the views and panels that use them and therefore outlive them.
 */
#include "ui/ConsolePanel.h"
#include "ui/TranscriptClipboard.h"
#include "ui/TranscriptView.h"
#include "ui/WindowState.h"

#include <QAccessible>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <tuple>

namespace {

// Every line ends in a newline, so a view shows one more, empty, row after the last of them.
QString manyLines(int count)
{
    QString text;
    for (int line = 0; line < count; ++line)
        text += QStringLiteral("line %1 of the transcript\n").arg(line);
    return text;
}

// The fixed height of 260 is small enough for the long transcripts to overflow, and equal widths
// let two views be compared row by row. Without an exposed window nothing is painted, so the whole
// run is aborted.
void show(QWidget& widget, int width = 500)
{
    widget.resize(width, 260);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        qFatal("not exposed");
}

// Waits past the next frame, so whatever the view coalesces has been applied.
void waitForFrame()
{
    // qWait keeps the event loop running, so timers and paints still happen; 40 ms covers two
    // frames of 16 ms.
    QTest::qWait(40);
}

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    // Counts from construction on, so it is installed after the first paints have settled. The
    // widget must be alive at that point.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false passes the event on, so the widget still paints itself while being
        // counted.
        return false;
    }
};

} // namespace

class TranscriptViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void looksLikeTheConsole()
    {
        WindowState state;
        ConsolePanel panel(state);
        show(panel);
        TranscriptView& view = panel.transcript();
        // At least 200 points high: it grows with the room it is given.
        QCOMPARE(view.minimumHeight(), 200);
        QVERIFY(view.height() >= 200);
        QVERIFY(QFontInfo(view.font()).fixedPitch());
        // The desktop's fixed-width font at its own size, never below 10 points.
        QVERIFY(view.font().pointSizeF() >= 10);
        // Together with the check above this allows a larger font than the desktop's, but not a
        // smaller one.
        QVERIFY(view.font().pointSizeF() >= QFontDatabase::systemFont(QFontDatabase::FixedFont).pointSizeF());
        QCOMPARE(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // The placeholder is drawn, never part of the text.
        QCOMPARE(view.placeholderText(), QStringLiteral("Ready..."));
        QCOMPARE(view.toPlainText(), QString());
        // An empty transcript counts as no lines, not as one empty line.
        QCOMPARE(view.lineCount(), 0);
        const QImage empty = view.viewport()->grab().toImage();
        QVERIFY(empty != QImage(empty.size(), empty.format()));
        QVERIFY(panel.copyButton().isFlat());
        QCOMPARE(panel.copyButton().text(), QStringLiteral("Copy"));
    }

    // Whatever order of appends and replacements, the view shows the transcript as stored, exactly
    // as a view made afresh on the same text would.
    void showsTheTranscriptVerbatim_data()
    {
        // "=" at the start of a piece replaces the whole text, "~N|" replaces it from position N on.
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("markup-like characters") << QStringList{"**bold** _x_ `code` [link](y) <b>tag</b>\n"};
        // "OK" has no newline, so the next entry lands on the same line: "OK[1:00:00 PM] next",
        // followed by an empty line.
        QTest::newRow("short entries continue the line") << QStringList{"OK", "[1:00:00 PM] next\n", "\n"};
        // The trailing "\r" is a line break by itself until the next piece starts with "\n"; then
        // the two must merge into one break, with no empty line between 50% and 100%.
        QTest::newRow("carriage return and line feed split across appends")
            << QStringList{"progress 50%\r", "\nprogress 100%\r\n", "done\n"};
        // A bare "=" replaces the text with nothing, so the result is "Starting\nmore\n".
        QTest::newRow("replaced by an installation, then appended")
            << QStringList{"old text\n", "=", "Starting\n", "more\n"};
        // U+2028 is a line break too, so "café" and "x" end up on separate lines.
        QTest::newRow("unicode lines") << QStringList{"✓ Installation complete!\n", "✗ café\u2028x\n"};
        // "Downloading...\n" is 15 characters long, so position 15 is the start of the second
        // line. Each replacement rewrites that line and leaves the first alone.
        QTest::newRow("a redrawn last line")
            << QStringList{"Downloading...\n", "A 1%\n", "~15|A 2%\n", "~15|A done\n"};
        // Position 2 keeps "on", so the pieces give "one\nfour" and then "one\nfour\nfive\n": two
        // old lines go, and the first is completed again.
        QTest::newRow("a tail replaced across lines")
            << QStringList{"one\ntwo\nthree\n", "~2|e\nfour", "\nfive\n"};
        // Position 4 falls between "\r" and "\n". What is kept is "abc\r", and the new tail's "\n"
        // must join it again as a single break.
        QTest::newRow("a tail replaced inside a line break") << QStringList{"abc\r\ndef\n", "~4|\nxyz\n"};
        // The second line is 400 characters long and wraps before its newline arrives as a piece
        // of its own.
        QTest::newRow("long wrapped lines")
            << QStringList{QString(300, u'x') + u'\n', QStringLiteral("word ").repeated(80), "\n"};
        // The index passes over printable ASCII 32 characters at a time.
        QTest::newRow("a line break across a block of 32")
            << QStringList{QString(31, u'a') + "\r\n" + QString(30, u'b') + "\n\u00e9\r" + QString(40, u'c')};
        // Position 0 replaces everything, so the rows of the wrapped line must go and leave none
        // behind.
        QTest::newRow("a long line redrawn shorter")
            << QStringList{QStringLiteral("word ").repeated(80) + u'\n', "~0|short\n"};
    }

    void showsTheTranscriptVerbatim()
    {
        QFETCH(QStringList, pieces);
        WindowState state;
        TranscriptView view(state, TranscriptView::Scrolling::FollowOutput);
        // Shown before the first piece, so the rows are built up change by change and not in one
        // go at the end.
        show(view);
        for (const QString& piece : pieces) {
            // The first character picks the operation. "~15|A 2%\n" is split at the first bar into
            // position 15 and text "A 2%\n"; later bars would stay in the text.
            if (piece.startsWith(u'='))
                state.setConsoleOutput(piece.sliced(1));
            else if (piece.startsWith(u'~'))
                state.replaceConsoleOutputTail(piece.sliced(1).section(u'|', 0, 0).toLongLong(),
                                               piece.section(u'|', 1));
            else
                state.appendConsoleOutput(piece);
        }
        QString expected = state.consoleOutput();
        // The pair has to be replaced before the lone "\r", or each "\r\n" would turn into two
        // breaks.
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        expected.replace(QChar(0x2028), u'\n');
        QCOMPARE(view.toPlainText(), expected);

        // Reads the finished transcript in one go. Any difference in lines or rows means that the
        // step-by-step updates above went astray.
        TranscriptView whole(state, TranscriptView::Scrolling::FollowOutput);
        show(whole);
        QCOMPARE(view.lineCount(), whole.lineCount());
        QCOMPARE(view.rowCount(), whole.rowCount());
        for (qsizetype row = 0; row < view.rowCount(); ++row)
            QCOMPARE(view.rowText(row), whole.rowText(row));
    }

    // A line wider than the pane wraps inside it; the pane never scrolls sideways.
    void longLinesWrapAtThePanesWidth_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("breaksAtBlanks");
        QTest::newRow("words") << QStringLiteral("avrdude: writing flash block ").repeated(12) << true;
        QTest::newRow("no blanks") << QString(400, u'#') << false;
        QTest::newRow("words beyond ASCII")
            << QStringLiteral("Fehler während dem Hochladen ✗ ").repeated(12) << true;
        // 6000 characters without a blank.
        QTest::newRow("a line too long to shape") << QStringLiteral("0123456789").repeated(600) << false;
    }

    void longLinesWrapAtThePanesWidth()
    {
        QFETCH(QString, line);
        QFETCH(bool, breaksAtBlanks);
        WindowState state;
        state.setConsoleOutput(line + u'\n');
        ConsolePanel panel(state);
        show(panel, 500);
        TranscriptView& view = panel.transcript();
        const QFontMetricsF metrics(view.font());
        const int width = view.textArea().width();
        // Makes sure that the line really is too wide; otherwise the checks below would prove
        // nothing about wrapping.
        QVERIFY(width < metrics.horizontalAdvance(line));

        QStringList rows;
        // Leaves out the last row, which is the empty one after the final newline.
        for (qsizetype row = 0; row + 1 < view.rowCount(); ++row)
            rows << view.rowText(row);
        QVERIFY2(rows.size() > 1, qPrintable(QString::number(rows.size())));
        // Joined without a separator, the rows must give back the line, so wrapping neither drops
        // the blanks at a break nor adds anything.
        QCOMPARE(rows.join(QString()), line);
        for (const QString& row : std::as_const(rows)) {
            // Blanks at a row's end may hang over the edge, so they are removed before measuring.
            // The half pixel allows for fractional text widths.
            const QString shown = breaksAtBlanks ? QString(row).remove(QRegularExpression(" +$")) : row;
            QVERIFY2(metrics.horizontalAdvance(shown) <= width + 0.5, qPrintable(row));
            // A break at a blank leaves that blank on the upper row, so a row ending in anything
            // else would have split a word.
            if (breaksAtBlanks && row != rows.last())
                QVERIFY2(row.endsWith(u' '), qPrintable(row));
        }

        // A narrower pane takes more rows, a wider one fewer.
        const qsizetype rowsAt500 = view.rowCount();
        panel.resize(350, 260);
        // The new width need not be applied by the time resize returns, so the row count is
        // polled.
        QTRY_VERIFY(view.rowCount() > rowsAt500);
        panel.resize(900, 260);
        QTRY_VERIFY(view.rowCount() < rowsAt500);
        QCOMPARE(view.horizontalScrollBar()->isVisible(), false);
    }

    void everyChangeBringsTheLastLineIntoView()
    {
        WindowState state;
        state.setConsoleOutput(manyLines(300));
        ConsolePanel panel(state);
        show(panel);
        TranscriptView& view = panel.transcript();
        QScrollBar& bar = *view.verticalScrollBar();
        // Entering with a long transcript shows its top...
        QCOMPARE(bar.value(), 0);
        QVERIFY(bar.maximum() > 0);
        QCOMPARE(view.visibleRows().first(), QStringLiteral("line 0 of the transcript"));

        // ...and the next change brings the end into view.
        state.appendConsoleOutput(QStringLiteral("one more line\n"));
        // The bar must also have moved, since a transcript that fits the pane would be at its end
        // with the bar at 0.
        QTRY_VERIFY(view.isAtEnd() && bar.value() > 0);
        // The final newline leaves an empty last row, so the new line is the one before it.
        QCOMPARE(view.visibleRows().mid(view.visibleRows().size() - 2),
                 QStringList({QStringLiteral("one more line"), QString()}));

        // An operator who scrolled up is brought back to the end by the next line, whether the bar,
        // the wheel or the keys took them there.
        bar.triggerAction(QAbstractSlider::SliderPageStepSub);
        // Proves that the scroll really left the end; otherwise the next check would pass without
        // the view having followed.
        QVERIFY(!view.isAtEnd());
        state.appendConsoleOutput(QStringLiteral("a line while reading above\n"));
        QTRY_VERIFY(view.isAtEnd());
        QCOMPARE(view.visibleRows().mid(view.visibleRows().size() - 2),
                 QStringList({QStringLiteral("a line while reading above"), QString()}));

        // An angle delta of 120 is one notch of a common mouse wheel, and positive means upwards.
        // The event goes to the viewport.
        QWheelEvent wheel(QPointF(50, 50), view.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.viewport(), &wheel);
        QVERIFY(!view.isAtEnd());
        state.appendConsoleOutput(QStringLiteral("OK"));
        QTRY_VERIFY(view.isAtEnd());

        // The view needs the focus before it is sent keys.
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
        QVERIFY(!view.isAtEnd());
        // The transcript ends in "OK", so size minus 2 is where those two characters start, and
        // only they are replaced. Without a newline after it, the new text is itself the last row.
        state.replaceConsoleOutputTail(state.consoleOutput().size() - 2, QStringLiteral("OK, redrawn"));
        QTRY_VERIFY(view.isAtEnd());
        QCOMPARE(view.visibleRows().last(), QStringLiteral("OK, redrawn"));

        // A new transcript is followed from its start.
        state.setConsoleOutput(manyLines(200));
        QTRY_VERIFY(view.isAtEnd() && bar.value() > 0);
    }

    // Coming back to a transcript (an upload's, or the window's own after one) shows its end, the last
    // line whole, however long the transcript.
    void comingBackToATranscriptShowsItsEndWhole()
    {
        WindowState own;
        own.setConsoleOutput(manyLines(300) + QStringLiteral("the window's last line"));
        WindowState upload;
        upload.setConsoleOutput(manyLines(200) + QStringLiteral("the upload's last line"));
        ConsolePanel panel(own);
        show(panel);
        // The panel already shows its own transcript, so the upload's comes first and the second
        // pass is the actual return.
        for (const auto& [state, last, isOwn] :
             {std::tuple{&upload, QStringLiteral("the upload's last line"), false},
              std::tuple{&own, QStringLiteral("the window's last line"), true}}) {
            panel.showTranscriptOf(*state, QStringLiteral("Console Output"), isOwn);
            // Fetched after the switch, so the checks apply to whichever view the panel uses now.
            TranscriptView& view = panel.transcript();
            QTRY_VERIFY(view.isAtEnd() && view.verticalScrollBar()->value() > 0);
            QCOMPARE(view.visibleRows().last(), last);
            // The position after the last character lies on the last row. Its rectangle must fit
            // inside the viewport, so a row cut off at the bottom edge fails.
            const QRect lastRow = view.positionRect(state->consoleOutput().size());
            QVERIFY(view.viewport()->rect().contains(lastRow));
        }
    }

    void aLogThatStaysPutKeepsItsPlace()
    {
        WindowState state;
        state.setConsoleOutput(manyLines(100));
        TranscriptView view(state, TranscriptView::Scrolling::StayPut);
        show(view);
        view.verticalScrollBar()->setValue(5);
        state.appendConsoleOutput(manyLines(100));
        // A fixed wait, because the value is 5 from the start: polling for it would succeed before
        // the appended lines had been applied.
        waitForFrame();
        QCOMPARE(view.verticalScrollBar()->value(), 5);
        QVERIFY(!view.isAtEnd());
        QVERIFY(view.verticalScrollBar()->maximum() > 150);
    }

    // However fast the transcript changes, the view draws at most once a frame.
    void appendsAreDrawnAtMostOnceAFrame()
    {
        WindowState state;
        TranscriptView view(state, TranscriptView::Scrolling::FollowOutput);
        show(view);
        // Lets the paints caused by showing the view finish before counting starts.
        waitForFrame();
        PaintCounter paints(view.viewport());
        QElapsedTimer clock;
        clock.start();
        int entries = 0;
        while (clock.elapsed() < 200) {
            for (int i = 0; i < 50; ++i, ++entries)
                state.appendConsoleOutput(QStringLiteral("[1:00:00 PM] entry %1\n").arg(entries));
            // Gives the view a chance to paint after every 50 entries, so one that drew on each
            // pass would exceed the limit.
            QCoreApplication::processEvents();
        }
        waitForFrame();
        // One paint for each 16 ms, plus two for partly used frames at either end: 240 ms allows
        // 15 + 2 = 17.
        const qint64 frames = clock.elapsed() / 16 + 2;
        QVERIFY2(paints.count <= frames, qPrintable(QStringLiteral("%1 paints for %2 entries in %3 ms")
                                                        .arg(paints.count)
                                                        .arg(entries)
                                                        .arg(clock.elapsed())));
        // Never painting would also satisfy the limit, so at least one paint is required.
        QVERIFY(paints.count >= 1);
        QVERIFY(view.isAtEnd());
        // The last row is empty, so the newest entry is on the one before it. The counter has
        // already moved past that entry, hence the minus 1.
        QCOMPARE(view.visibleRows().at(view.visibleRows().size() - 2),
                 QStringLiteral("[1:00:00 PM] entry %1").arg(entries - 1));
    }

    void selectsWithTheMouse()
    {
        WindowState state;
        state.setConsoleOutput(QStringLiteral("first line\nsecond line\n"));
        TranscriptView view(state, TranscriptView::Scrolling::FollowOutput);
        show(view);
        const QRect area = view.textArea();
        const QFontMetricsF metrics(view.font());
        const int row = view.layout().rowHeight();
        // Gives the point at the left edge of a column, halfway down its row. Multiplying the
        // width of one "x" works because the font has a fixed pitch and neither line wraps.
        auto at = [&](int column, int line) {
            return QPoint(area.left() + int(metrics.horizontalAdvance(u'x') * column),
                          area.top() + row * line + row / 2);
        };
        // Column 6 of the first row is just before "line"; column 6 of the second is just after
        // "second".
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(6, 0));
        QTest::mouseMove(view.viewport(), at(6, 1));
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(6, 1));
        QCOMPARE(view.selectedText(), QStringLiteral("line\nsecond"));

        // Shift extends, a double click takes a word.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, at(11, 1));
        QCOMPARE(view.selectedText(), QStringLiteral("line\nsecond line"));
        // Column 8 is the "i" of the second "line". That word starts at 18: 11 characters for the
        // first line with its newline, then 7 for "second ".
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(8, 1));
        QCOMPARE(view.selectedText(), QStringLiteral("line"));
        QCOMPARE(view.selectionStart(), 18);
    }

    void selectsWithTheKeyboard()
    {
        WindowState state;
        state.setConsoleOutput(QStringLiteral("[3:07:42 PM] arduino-cli found\nOK\n"));
        TranscriptView view(state, TranscriptView::Scrolling::FollowOutput);
        show(view);
        view.setFocus();
        QTest::keySequence(&view, QKeySequence::MoveToStartOfDocument);
        for (int i = 0; i < 5; ++i)
            QTest::keySequence(&view, QKeySequence::SelectNextChar);
        QCOMPARE(view.selectedText(), QStringLiteral("[3:07"));
        // The caret goes down from column 5, but "OK" has only two characters, so it stops at the
        // end of that line.
        QTest::keySequence(&view, QKeySequence::SelectNextLine);
        QCOMPARE(view.selectedText(), QStringLiteral("[3:07:42 PM] arduino-cli found\nOK"));
        // Moving without selecting drops the selection. The caret returns to column 5 and not to
        // column 2, where the short line had held it, as the selection to the end of the line
        // shows next.
        QTest::keySequence(&view, QKeySequence::MoveToPreviousLine);
        QVERIFY(!view.hasSelection());
        QTest::keySequence(&view, QKeySequence::SelectEndOfLine);
        QCOMPARE(view.selectedText(), QStringLiteral(":42 PM] arduino-cli found"));
        QTest::keySequence(&view, QKeySequence::SelectAll);
        QCOMPARE(view.selectedText(), state.consoleOutput());
    }

    void copyPutsTheWholeTranscriptOnTheClipboard_data()
    {
        QTest::addColumn<QString>("transcript");
        // Copying an empty transcript must still replace what the clipboard held.
        QTest::newRow("empty") << "";
        QTest::newRow("entries") << "[3:07:42 PM] arduino-cli found at /home/x/bin/arduino-cli\nOK";
    }

    void copyPutsTheWholeTranscriptOnTheClipboard()
    {
        QFETCH(QString, transcript);
        // Known old content, so a copy that did nothing would be noticed.
        QGuiApplication::clipboard()->setText(QStringLiteral("stale"));
        copyTranscriptToClipboard(transcript);
        QCOMPARE(QGuiApplication::clipboard()->text(), transcript);
    }

    void copyPutsExactlyTheTranscriptOnTheClipboard()
    {
        WindowState state;
        ConsolePanel panel(state);
        // The panel only asks for the copy; this handler does it, taking the text from the state
        // and not from the view.
        connect(&panel, &ConsolePanel::copyRequested, &panel,
                [&] { copyTranscriptToClipboard(state.consoleOutput()); });
        show(panel);

        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        QTest::mouseClick(&panel.copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString()); // never the placeholder

        state.appendConsoleOutput(QStringLiteral("[1:00:00 PM] first\nOK"));
        // The platform's copy command takes just the selection...
        TranscriptView& view = panel.transcript();
        // "[1:00:00 PM] " takes positions 0 to 12, so 13 to 18 covers "first". The end is
        // exclusive.
        view.setSelection(13, 18);
        view.setFocus();
        QTest::keySequence(&view, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("first"));
        QTest::keySequence(&view, QKeySequence::SelectAll);
        QTest::keySequence(&view, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), state.consoleOutput());
        // ...while "Copy" always takes the whole transcript.
        view.setSelection(13, 18);
        // With five characters selected again, a button that copied the selection would give
        // "first" here.
        QTest::mouseClick(&panel.copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), state.consoleOutput());
    }

    // A screen reader reads the transcript through the text interface, piece by piece.
    void screenReadersReadTheTranscript()
    {
        WindowState state;
        state.setConsoleOutput(QStringLiteral("[3:07:42 PM] Detecting Arduino boards...\n") +
                               QStringLiteral("avrdude: writing flash ").repeated(10) + u'\n');
        ConsolePanel panel(state);
        show(panel);
        TranscriptView& view = panel.transcript();
        // Qt keeps ownership of the interface, so the test must not delete it.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Console Output"));
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QVERIFY(accessible->state().readOnly);
        QVERIFY(accessible->state().multiLine);
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text);
        // Offsets count characters of the stored text, line breaks included, so they can be used
        // directly on consoleOutput().
        QCOMPARE(text->characterCount(), state.consoleOutput().size());
        QCOMPARE(text->text(0, text->characterCount()), state.consoleOutput());

        int start = 0;
        int end = 0;
        // "Detecting" covers offsets 13 to 21, so offset 20 lies inside the word.
        QCOMPARE(text->textAtOffset(20, QAccessible::WordBoundary, &start, &end),
                 QStringLiteral("Detecting"));
        // A paragraph includes its newline. The end comes back as 41, just past it, which is where
        // the long line starts.
        QCOMPARE(text->textAtOffset(20, QAccessible::ParagraphBoundary, &start, &end),
                 QStringLiteral("[3:07:42 PM] Detecting Arduino boards...\n"));
        // Lines are the rows as shown: the long line comes in wrapped pieces that add up to it.
        const int longLine = end;
        QString rows;
        // Each step goes on from the end of the row just read. Checking that start equals offset
        // rules out gaps and overlaps, and end being greater than start keeps the loop from
        // standing still.
        for (int offset = longLine; offset < text->characterCount(); offset = end) {
            const QString row = text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
            QCOMPARE(start, offset);
            QVERIFY(end > start);
            // rowText leaves out the line break but the text interface keeps it, so the newline is
            // added for the row that ends the transcript.
            QCOMPARE(row,
                     view.rowText(view.layout().rowOf(offset)) + (end == text->characterCount() ? "\n" : ""));
            rows += row;
        }
        QCOMPARE(rows, state.consoleOutput().sliced(longLine));
        // The first line, at least two pieces of the long one and the empty last row make four.
        QVERIFY(view.rowCount() > 3);

        text->setSelection(0, 13, 18);
        QCOMPARE(view.selectedText(), QStringLiteral("Detec"));
        int selectedFrom = 0;
        int selectedTo = 0;
        text->selection(0, &selectedFrom, &selectedTo);
        QCOMPARE(std::pair(selectedFrom, selectedTo), std::pair(13, 18));
        // offsetAtPoint takes screen coordinates, hence the mapping from the viewport. Going from
        // offset 22 to a point and back must give 22 again.
        QCOMPARE(text->offsetAtPoint(view.viewport()->mapToGlobal(view.positionRect(22).center())), 22);
    }
};

QTEST_MAIN(TranscriptViewTest)
#include "tst_TranscriptView.moc"
