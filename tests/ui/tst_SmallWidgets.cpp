/*
 * Tests two small widgets on their own: a label that shortens a long text to its width while the
 * tooltip keeps the full text, and a spinner whose animation follows its visibility.
 */
#include "ui/ElidedLabel.h"
#include "ui/Spinner.h"

#include <QTest>

class SmallWidgetsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void elidedLabelShortensInTheMiddle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("elided");
        QTest::newRow("fits") << "/fw/images" << 400 << false;
        QTest::newRow("too long") << "/Users/operator/projects/line-7/firmware/images/release" << 150 << true;
        QTest::newRow("markup stays text") << "<b>bold</b>&amp;" << 400 << false;
    }

    void elidedLabelShortensInTheMiddle()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, elided);
        ElidedLabel label;
        label.setText(text);
        label.resize(width, label.sizeHint().height());
        const QString shown = label.displayedText();
        QCOMPARE(shown.contains(u'…'), elided);
        // Holds in every row, as the width is measured in the label's own font.
        QVERIFY(label.fontMetrics().horizontalAdvance(shown) <= width);
        if (elided) {
            // Both ends survive only if the cut is in the middle; cutting at the right would lose
            // the last character.
            QCOMPARE(shown.front(), text.front());
            QCOMPARE(shown.back(), text.back());
        } else {
            QCOMPARE(shown, text);
        }
        QCOMPARE(label.toolTip(), text);
    }

    void spinnerAnimatesOnlyWhileShown()
    {
        Spinner spinner;
        QVERIFY(!spinner.isAnimating());
        spinner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&spinner));
        QVERIFY(spinner.isAnimating());
        const QImage first = spinner.grab().toImage();
        // Grabs the spinner repeatedly until a picture differs from the first, as a single later
        // grab could come before the next step of the animation.
        QTRY_VERIFY_WITH_TIMEOUT(spinner.grab().toImage() != first, 2000);
        spinner.hide();
        QVERIFY(!spinner.isAnimating());
    }
};

QTEST_MAIN(SmallWidgetsTest)
#include "tst_SmallWidgets.moc"
