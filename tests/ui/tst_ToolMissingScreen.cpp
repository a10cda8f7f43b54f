/*
 * Drives the screen shown when arduino-cli is missing and checks which of its widgets a user would
 * see. Each test builds a Fixture of its own, changes the WindowState in it or clicks a button,
 * then finds child widgets by type or by exact text. Results are checked right after a state
 * change, with no wait in between, so the tests rely on the screen following WindowState
 * synchronously.
 */
#include "ui/FilledButton.h"
#include "ui/Spinner.h"
#include "ui/ToolMissingScreen.h"
#include "ui/TranscriptView.h"
#include "ui/WarningIcon.h"
#include "ui/WindowState.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

class ToolMissingScreenTest : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // Declared before the screen, which is built on it: members are destroyed in reverse
        // order, so the state outlives the screen.
        WindowState state;
        ToolMissingScreen screen{state};

        Fixture()
        {
            screen.resize(600, 560);
            screen.show();
            if (!QTest::qWaitForWindowExposed(&screen))
                qFatal("screen not exposed");
        }
        // Null counts as not shown, so a negated check passes both for a hidden widget and for one
        // that does not exist.
        bool shows(QWidget* widget) { return widget && widget->isVisibleTo(&screen); }
        QLabel* label(const QString& text)
        {
            for (QLabel* candidate : screen.findChildren<QLabel*>()) {
                if (candidate->text() == text)
                    return candidate;
            }
            return nullptr;
        }
        FilledButton* installButton() { return screen.findChild<FilledButton*>(); }
        QPushButton* button(const QString& text)
        {
            for (QPushButton* candidate : screen.findChildren<QPushButton*>()) {
                if (candidate->text() == text)
                    return candidate;
            }
            return nullptr;
        }
        QGroupBox* log() { return screen.findChild<QGroupBox*>(); }
    };

private Q_SLOTS:
    void toolMissingAtLaunchOffersTheInstallation()
    {
        Fixture f;
        // A failed QVERIFY returns from the test, so the lookups repeated below are not reached
        // with a null widget.
        QVERIFY(f.shows(f.screen.findChild<WarningIcon*>()));
        QCOMPARE(f.screen.findChild<WarningIcon*>()->sizeHint().height(), 60);
        QVERIFY(f.shows(f.label("Arduino CLI Not Found")));
        QVERIFY(f.label("Arduino CLI Not Found")->font().weight() >= QFont::DemiBold);
        QLabel* explanation = f.label("The arduino-cli tool is required but not found in ~/bin");
        QVERIFY(f.shows(explanation));
        QVERIFY(explanation->palette().color(QPalette::WindowText).alphaF() < 0.7);
        QVERIFY(f.shows(f.installButton()));
        QCOMPARE(f.installButton()->text(), QStringLiteral("Install Arduino CLI"));
        QVERIFY(f.installButton()->isEnabled());
        QCOMPARE(f.installButton()->fillColor(), FilledButton::enabledFill());
        QVERIFY(!f.shows(f.label("Installing arduino-cli...")));
        QVERIFY(!f.shows(f.log()));

        // The warning is drawn in orange.
        const QImage icon = f.screen.findChild<WarningIcon*>()->grab().toImage();
        // One pixel of exactly the icon's colour is enough, and both loops stop there. Blended
        // edge pixels do not match, so the shape needs some solid area.
        bool orange = false;
        for (int y = 0; y < icon.height() && !orange; ++y) {
            for (int x = 0; x < icon.width() && !orange; ++x)
                orange = icon.pixelColor(x, y) == WarningIcon::color();
        }
        QVERIFY(orange);
    }

    void theButtonAsksForTheInstallation()
    {
        Fixture f;
        QSignalSpy install(&f.screen, &ToolMissingScreen::installRequested);
        // The click is delivered before mouseClick returns, so the spy can be read at once.
        QTest::mouseClick(f.installButton(), Qt::LeftButton);
        QCOMPARE(install.count(), 1);
    }

    void checkAgainAsksForAnotherLookExceptWhileInstalling()
    {
        Fixture f;
        QSignalSpy check(&f.screen, &ToolMissingScreen::checkRequested);
        QPushButton* again = f.button(QStringLiteral("Check Again"));
        QVERIFY(f.shows(again));
        QTest::mouseClick(again, Qt::LeftButton);
        QCOMPARE(check.count(), 1);
        f.state.setIsInstalling(true);
        // The same pointer is checked during and after the installation, so the button must be
        // hidden and shown again, not recreated.
        QVERIFY(!f.shows(again));
        f.state.setIsInstalling(false);
        QVERIFY(f.shows(again));
    }

    void progressReplacesTheButtonAndTheLogShowsTheConsole()
    {
        Fixture f;
        f.state.setIsInstalling(true);
        // Starts the log from an empty transcript, so the comparison below covers just the line
        // appended next.
        f.state.setConsoleOutput(QString());
        f.state.appendConsoleOutput(QStringLiteral("[1:00:00 PM] Starting arduino-cli installation...\n"));
        QVERIFY(!f.shows(f.installButton()));
        QVERIFY(f.shows(f.label("Installing arduino-cli...")));
        QVERIFY(f.shows(f.screen.findChild<Spinner*>()));
        QVERIFY(f.screen.findChild<Spinner*>()->isAnimating());
        QVERIFY(f.shows(f.log()));
        QCOMPARE(f.log()->title(), QStringLiteral("Installation Log"));
        auto* view = f.log()->findChild<TranscriptView*>();
        QCOMPARE(view->toPlainText(), f.state.consoleOutput());
        QCOMPARE(view->height(), 200);

        // Long output does not move the log.
        for (int line = 0; line < 200; ++line)
            f.state.appendConsoleOutput(QStringLiteral("*installing* [step] _%1_\n").arg(line));
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        // Numbering starts at 0, so _199_ is in the last of the 200 lines. The asterisks, brackets
        // and underscores must arrive as typed, not as formatting.
        QVERIFY(view->toPlainText().contains(QStringLiteral("*installing* [step] _199_")));

        // A failure brings the button back and keeps the log.
        f.state.setIsInstalling(false);
        QVERIFY(f.shows(f.installButton()));
        QVERIFY(!f.shows(f.label("Installing arduino-cli...")));
        // The first test expects no log while nothing has been written, so its visibility cannot
        // hang on the installing flag alone.
        QVERIFY(f.shows(f.log()));
    }
};

// The Q_OBJECT class is defined in a .cpp, so the moc output has to be included after it.
QTEST_MAIN(ToolMissingScreenTest)
#include "tst_ToolMissingScreen.moc"
