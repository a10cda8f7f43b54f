/*
 * Drives an AlertPresenter through a real WindowState and checks when its message box appears,
 * what it shows and how it goes away. Each test builds its own Fixture, which ties the presenter
 * to the state's error flag and error message, then sets the message, raises the flag and inspects
 * the box from presenter.box(). Two counters in the fixture record which button's action ran.
 * There is no box until the flag is first raised, so the helpers that look inside it must come
 * after that.
 */
#include "app/AlertPresenter.h"
#include "ui/WindowState.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

class AlertPresenterTest : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // The state and the window stand before the presenter because its initializer takes both;
        // members are destroyed in reverse order, so the presenter also goes first.
        WindowState state;
        QWidget window;
        int confirmed = 0;
        int cancelled = 0;
        AlertPresenter presenter{
            state,
            window,
            {.title = "Title <b>",
             .message = [this] { return state.errorMessage(); },
             .icon = QMessageBox::Warning,
             .isRaised = &WindowState::showError,
             .setRaised = &WindowState::setShowError,
             .raisedChanged = &WindowState::showErrorChanged,
             .messageChanged = &WindowState::errorMessageChanged,
             .buttons = {{"Cancel", true, [this] { ++cancelled; }}, {"Go", false, [this] { ++confirmed; }}}}};

        Fixture()
        {
            window.resize(600, 600);
            window.show();
            // QVERIFY would only return from this constructor and let the test run on with an
            // unexposed window, so a failure here aborts the run.
            if (!QTest::qWaitForWindowExposed(&window))
                qFatal("window not exposed");
        }
        QPushButton* button(const QString& text)
        {
            for (QAbstractButton* candidate : presenter.box()->buttons()) {
                if (candidate->text() == text)
                    return qobject_cast<QPushButton*>(candidate);
            }
            return nullptr;
        }
        // Looks up the label by the object name QMessageBox gives it, so the test reads what is
        // displayed. The box must be open with a message set.
        QString informativeText()
        {
            return presenter.box()->findChild<QLabel*>("qt_msgbox_informativelabel")->text();
        }
    };

private Q_SLOTS:
    void presentsWhileTheFlagIsTrue()
    {
        Fixture f;
        QVERIFY(!f.presenter.box());
        f.state.setErrorMessage(QStringLiteral("first"));
        f.state.setShowError(true);
        QMessageBox* box = f.presenter.box();
        QVERIFY(box);
        QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 5000);
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->parentWidget(), &f.window);
        QCOMPARE(box->windowTitle(), QStringLiteral("Title <b>"));
        QCOMPARE(box->text(), QStringLiteral("Title <b>"));
        QCOMPARE(f.informativeText(), QStringLiteral("first"));
        QCOMPARE(box->escapeButton(), f.button("Cancel"));
        // A later failure while the alert is open shows the latest message.
        f.state.setErrorMessage(QStringLiteral("second"));
        // Compared without waiting: the open box has to be updated before setErrorMessage()
        // returns.
        QCOMPARE(f.informativeText(), QStringLiteral("second"));
    }

    void messagesAreNeverReadAsMarkup()
    {
        Fixture f;
        const QString message = QStringLiteral("<img src=\"file:///etc/passwd\"> <b>x</b> **y** &amp;");
        f.state.setErrorMessage(message);
        f.state.setShowError(true);
        auto* informative = f.presenter.box()->findChild<QLabel*>("qt_msgbox_informativelabel");
        QVERIFY(informative);
        // QLabel::text() returns its source string whatever the format, so the text comparison
        // alone would also pass for a label that renders markup.
        QCOMPARE(informative->textFormat(), Qt::PlainText);
        QCOMPARE(informative->text(), message);
        auto* headline = f.presenter.box()->findChild<QLabel*>("qt_msgbox_label");
        QCOMPARE(headline->textFormat(), Qt::PlainText);
    }

    void eachButtonClearsTheFlagAndRunsItsAction_data()
    {
        QTest::addColumn<QString>("answer"); // a button's text, or "Escape" or "close"
        QTest::addColumn<int>("confirmed");
        QTest::addColumn<int>("cancelled");
        QTest::newRow("Go") << "Go" << 1 << 0;
        QTest::newRow("Cancel") << "Cancel" << 0 << 1;
        QTest::newRow("Escape key") << "Escape" << 0 << 1;
        // Dismissing the box without a button counts as Cancel, as the Escape key does: 0
        // confirmed, 1 cancelled.
        QTest::newRow("closed by the window manager") << "close" << 0 << 1;
    }

    void eachButtonClearsTheFlagAndRunsItsAction()
    {
        QFETCH(QString, answer);
        QFETCH(int, confirmed);
        QFETCH(int, cancelled);
        Fixture f;
        f.state.setErrorMessage(QStringLiteral("kept"));
        f.state.setShowError(true);
        // A QPointer, because the box is deleted after it is answered and the test later waits for
        // it to become null.
        QPointer<QMessageBox> box = f.presenter.box();
        QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 5000);
        if (answer == QStringLiteral("Escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (answer == QStringLiteral("close"))
            box->close();
        else
            QTest::mouseClick(f.button(answer), Qt::LeftButton);
        // The flag, the counters and box() must have changed by the time the input event returns;
        // only the deletion of the old box is waited for.
        QCOMPARE(f.state.showError(), false);
        QCOMPARE(f.state.errorMessage(), QStringLiteral("kept"));
        QCOMPARE(f.confirmed, confirmed);
        QCOMPARE(f.cancelled, cancelled);
        QVERIFY(!f.presenter.box());
        QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), 5000); // the closed alert does not linger

        // Raised again by the next failure, it comes back.
        f.state.setShowError(true);
        QVERIFY(f.presenter.box());
    }

    void loweringTheFlagElsewhereClosesTheAlertWithoutAnAction()
    {
        Fixture f;
        f.state.setShowError(true);
        QPointer<QMessageBox> box = f.presenter.box();
        f.state.setShowError(false);
        QTRY_VERIFY_WITH_TIMEOUT(box.isNull() || !box->isVisible(), 5000);
        // The counters only ever go up, so a sum of 0 means that neither action ran.
        QCOMPARE(f.confirmed + f.cancelled, 0);
    }
};

QTEST_MAIN(AlertPresenterTest)
#include "tst_AlertPresenter.moc"
