#include "core/WindowState.h"
#include "ui/ConsolePanel.h"
#include "ui/TranscriptClipboard.h"
#include "ui/TranscriptView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QSignalSpy>
#include <QTest>

namespace {

QString manyLines(int count)
{
    QString text;
    for (int line = 0; line < count; ++line)
        text += QStringLiteral("line %1 of the transcript\n").arg(line);
    return text;
}

void show(QWidget& widget)
{
    widget.resize(500, 260);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        qFatal("not exposed");
}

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
        QCOMPARE(view.height(), 200);
        QVERIFY(view.isReadOnly());
        QVERIFY(view.textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(QFontInfo(view.font()).fixedPitch());
        QVERIFY(view.font().pointSizeF() < panel.font().pointSizeF());
        QCOMPARE(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // The placeholder is drawn, never part of the text.
        QCOMPARE(view.placeholderText(), QStringLiteral("Ready..."));
        QCOMPARE(view.toPlainText(), QString());
        QVERIFY(panel.copyButton().isFlat());
        QCOMPARE(panel.copyButton().text(), QStringLiteral("Copy"));
    }

    // Whatever order of appends and replacements, the pane shows the transcript as stored.
    void showsTheTranscriptVerbatim_data()
    {
        QTest::addColumn<QStringList>("pieces"); // "=" at the start of a piece replaces the whole text
        QTest::newRow("markup-like characters") << QStringList{"**bold** _x_ `code` [link](y) <b>tag</b>\n"};
        QTest::newRow("short entries continue the line") << QStringList{"OK", "[1:00:00 PM] next\n", "\n"};
        QTest::newRow("carriage return and line feed split across appends")
            << QStringList{"progress 50%\r", "\nprogress 100%\r\n", "done\n"};
        QTest::newRow("replaced by an installation, then appended")
            << QStringList{"old text\n", "=", "Starting\n", "more\n"};
        QTest::newRow("unicode lines") << QStringList{"✓ Installation complete!\n", "✗ café\u2028x\n"};
    }

    void showsTheTranscriptVerbatim()
    {
        QFETCH(QStringList, pieces);
        WindowState state;
        TranscriptView view(state, TranscriptView::Scrolling::FollowOutput);
        show(view);
        for (const QString& piece : pieces) {
            if (piece.startsWith(u'='))
                state.setConsoleOutput(piece.sliced(1));
            else
                state.appendConsoleOutput(piece);
        }
        // The same text shown whole, as a freshly made pane would.
        TranscriptView whole(state, TranscriptView::Scrolling::FollowOutput);
        QCOMPARE(view.toPlainText(), whole.toPlainText());
        QString expected = state.consoleOutput();
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        expected.replace(QChar(0x2028), u'\n'); // plain-text export writes line separators as breaks
        QCOMPARE(view.toPlainText(), expected);
    }

    void followsOutputAfterFirstDisplayOnly()
    {
        WindowState state;
        state.setConsoleOutput(manyLines(300));
        ConsolePanel panel(state);
        show(panel);
        TranscriptView& view = panel.transcript();
        // Entering with a long transcript shows its top.
        QCOMPARE(view.verticalScrollBar()->value(), 0);
        QVERIFY(view.verticalScrollBar()->maximum() > 0);

        state.appendConsoleOutput(QStringLiteral("one more line\n"));
        QVERIFY(view.isAtEnd());
        QVERIFY(view.verticalScrollBar()->value() > 0);

        // An operator who scrolled up is taken back by the next change.
        view.verticalScrollBar()->setValue(10);
        state.appendConsoleOutput(QStringLiteral("OK"));
        QVERIFY(view.isAtEnd());

        // A replacement counts as a change too.
        view.verticalScrollBar()->setValue(0);
        state.setConsoleOutput(manyLines(200));
        QVERIFY(view.isAtEnd());
        QVERIFY(view.verticalScrollBar()->value() > 0);
    }

    void aLogThatStaysPutKeepsItsPlace()
    {
        WindowState state;
        state.setConsoleOutput(manyLines(100));
        TranscriptView view(state, TranscriptView::Scrolling::StayPut);
        show(view);
        view.verticalScrollBar()->setValue(5);
        state.appendConsoleOutput(manyLines(100));
        QCOMPARE(view.verticalScrollBar()->value(), 5);
        QVERIFY(!view.isAtEnd());
    }

    void copyPutsTheWholeTranscriptOnTheClipboard_data()
    {
        QTest::addColumn<QString>("transcript");
        QTest::newRow("empty") << "";
        QTest::newRow("entries") << "[3:07:42 PM] arduino-cli found at /home/x/bin/arduino-cli\nOK";
    }

    void copyPutsTheWholeTranscriptOnTheClipboard()
    {
        QFETCH(QString, transcript);
        QGuiApplication::clipboard()->setText(QStringLiteral("stale"));
        copyTranscriptToClipboard(transcript);
        QCOMPARE(QGuiApplication::clipboard()->text(), transcript);
    }

    void copyPutsExactlyTheTranscriptOnTheClipboard()
    {
        WindowState state;
        ConsolePanel panel(state);
        connect(&panel, &ConsolePanel::copyRequested, &panel, [&] { copyTranscriptToClipboard(state.consoleOutput()); });
        show(panel);

        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        QTest::mouseClick(&panel.copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString()); // never the placeholder

        state.appendConsoleOutput(QStringLiteral("[1:00:00 PM] first\nOK"));
        // The platform's copy command takes just the selection...
        QTextCursor selection(panel.transcript().document());
        selection.setPosition(13);
        selection.setPosition(18, QTextCursor::KeepAnchor);
        panel.transcript().setTextCursor(selection);
        panel.transcript().setFocus();
        QTest::keySequence(&panel.transcript(), QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("first"));
        // ...while "Copy" always takes the whole transcript.
        QTest::mouseClick(&panel.copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), state.consoleOutput());
    }
};

QTEST_MAIN(TranscriptViewTest)
#include "tst_TranscriptView.moc"
