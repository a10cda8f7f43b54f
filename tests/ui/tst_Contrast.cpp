/*
 * Checks that the colours the window uses stay readable. The tests first pin down
 * StateColors::contrastRatio on pairs with known results, then run it over what
 * StateColors::pairsUsed returns for the application's palette. Two further tests tie those
 * numbers to the screen: one holds the state colours close to fixed reference hues, the other
 * reads the palettes of real widgets, so that a widget drawing some other colour is caught.
 */
#include "core/HexImageReport.h"
#include "ui/ImageSummaryLabel.h"
#include "ui/SecondaryText.h"
#include "ui/StateColors.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

// Every text the window draws in a colour of its own reads at least 4.5:1 against its background, and
// every bar and icon colour 3:1 (WCAG 2.1 AA), measured as WCAG measures it.
class ContrastTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The measure itself, on values WCAG's own examples give.
    void ratioAsWcagDefinesIt_data()
    {
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on black, the same") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("a colour on itself") << QColor(0x20, 0x7b, 0x37) << QColor(0x20, 0x7b, 0x37) << 1.0;
        QTest::newRow("the grey just passing on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        QTest::newRow("the grey just failing on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        // Red has a relative luminance of 0.2126, so the ratio is (1 + 0.05) / (0.2126 + 0.05) =
        // 3.998, which the test rounds to 4.0.
        QTest::newRow("pure red on white") << QColor(Qt::red) << QColor(Qt::white) << 4.0;
    }

    void ratioAsWcagDefinesIt()
    {
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        QFETCH(double, ratio);
        // Rounding to two decimals lets the table hold short figures: 4.542 for the grey 0x76
        // becomes 454 / 100 = 4.54.
        QCOMPARE(std::round(StateColors::contrastRatio(first, second) * 100) / 100, ratio);
    }

    void everyPairTheWindowDraws_data()
    {
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("minimum");
        // The rows are built from the live palette, so they follow the platform's theme. Each pair
        // brings its own minimum, as text and icons have different limits.
        for (const StateColors::Pair& pair : StateColors::pairsUsed(QApplication::palette()))
            QTest::newRow(qPrintable(pair.use)) << pair.foreground << pair.background << pair.minimum;
    }

    void everyPairTheWindowDraws()
    {
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        QFETCH(double, minimum);
        const double ratio = StateColors::contrastRatio(foreground, background);
        // The message gives both colours and the ratio to two decimals, in the form "#ff0000 on
        // #ffffff: 4.00:1".
        QVERIFY2(ratio >= minimum, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                                  .arg(foreground.name(), background.name())
                                                  .arg(ratio, 0, 'f', 2)));
    }

    // The state colours keep their hues (green, red, orange), only darker.
    void huesKept()
    {
        // Hues are whole degrees and the plain difference ignores the wrap at 360. That works for
        // these references: the reddest has hue 3, so its tolerance covers 0 to 6. A grey reports
        // -1, which is 4 away from it and fails.
        QVERIFY(std::abs(StateColors::success().hslHue() - QColor(0x34, 0xc7, 0x59).hslHue()) <= 3);
        QVERIFY(std::abs(StateColors::failure().hslHue() - QColor(0xff, 0x3b, 0x30).hslHue()) <= 3);
        QVERIFY(std::abs(StateColors::warning().hslHue() - QColor(0xff, 0x95, 0x00).hslHue()) <= 3);
    }

    // The widgets draw these very colours: what a secondary label and an image's messages look like.
    void widgetsDrawTheMeasuredColours()
    {
        QLabel secondary(QStringLiteral("No directory selected"));
        SecondaryText::apply(secondary);
        const QColor window = secondary.palette().color(QPalette::Window);
        QColor drawn = secondary.palette().color(QPalette::WindowText);
        const double alpha = drawn.alphaF();
        // Secondary text may be translucent, so what the eye sees is the text colour blended over
        // the window. Black at alpha 0.6 on white gives 0.6 * 0 + 0.4 * 1 = 0.4 in each channel,
        // and that grey is the one to measure.
        drawn = QColor::fromRgbF(alpha * drawn.redF() + (1 - alpha) * window.redF(),
                                 alpha * drawn.greenF() + (1 - alpha) * window.greenF(),
                                 alpha * drawn.blueF() + (1 - alpha) * window.blueF());
        QVERIFY2(StateColors::contrastRatio(drawn, window) >= 4.5, qPrintable(drawn.name()));

        ImageSummaryLabel summary;
        HexImageReport refused;
        refused.sha256 = QString(64, u'a');
        refused.refusal = QStringLiteral("line 17: checksum mismatch");
        summary.setReport(refused);
        // The label is looked up by its object name, which therefore has to stay the same in the
        // widget and here.
        const auto* message = summary.findChild<QLabel*>(QStringLiteral("imageMessage"));
        QCOMPARE(message->palette().color(QPalette::WindowText), StateColors::failure());
        QVERIFY(StateColors::contrastRatio(message->palette().color(QPalette::WindowText),
                                           message->palette().color(QPalette::Window)) >= 4.5);
    }
};

// The generated main creates the QApplication that the palette and the widgets need before any
// slot runs.
QTEST_MAIN(ContrastTest)
#include "tst_Contrast.moc"
