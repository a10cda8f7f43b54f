/*
 * Checks how ImageSummaryLabel turns a HexImageReport into a summary line, a tooltip and a
 * coloured message. A table of reports goes through setReport, and each result is read back
 * through the widget's own accessors and through its two child labels, which are found by object
 * name. A second test takes one widget through report, checking and cleared in turn, to show that
 * nothing of an earlier state remains. The expected texts depend on the locale that initTestCase
 * sets.
 */
#include "firmware/HexImageCheck.h"
#include "ui/ImageSummaryLabel.h"
#include "ui/UploadProgressBar.h"
#include "ui/WarningIcon.h"

#include <QLabel>
#include <QTest>

namespace {

// The rows expect the first 12 digits of this in the summary and all 64 in the tooltip.
const QString digest = QStringLiteral("805a3a3984d481fb77d65df02325d148c03c47fda497476e174aa5d25ab6bd70");

// Builds a report from the four fields the rows vary. Refusal and warning are both strings, so
// swapping them still compiles; an empty one means there is nothing of that kind to tell.
HexImageReport report(qint64 size, const QString& sha256, const QString& refusal, const QString& warning)
{
    HexImageReport made;
    made.sizeBytes = size;
    made.sha256 = sha256;
    made.refusal = refusal;
    made.warning = warning;
    return made;
}

} // namespace

class ImageSummaryLabelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The byte count is written with the locale's digit grouping. Without a fixed default, 25431
    // would read "25.431" on a German machine and the comparison would fail. This slot runs before
    // the other tests, so their widgets are created under this locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void showsWhatTheCheckFound_data()
    {
        QTest::addColumn<HexImageReport>("shown");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QColor>("messageColor");

        const QString summary = QStringLiteral("25,431 bytes · SHA-256 805a3a3984d4");
        const QString tooltip = QStringLiteral("SHA-256 ") + digest;
        // The invalid QColor marks a row without a message, for which no colour is compared.
        QTest::newRow("accepted") << report(25431, digest, {}, {}) << summary << tooltip << QString()
                                  << QColor();
        QTest::newRow("refused, with the reason")
            << report(25431, digest, QStringLiteral("line 17: checksum mismatch"), {}) << summary << tooltip
            << "This image cannot be uploaded: line 17: checksum mismatch"
            << UploadProgressBar::failureColor();
        QTest::newRow("a warning")
            << report(25431, digest, {}, QStringLiteral("the data holds three '!' bytes in a row at 0x22"))
            << summary << tooltip << "Warning: the data holds three '!' bytes in a row at 0x22"
            << WarningIcon::color();
        // A file that could not be read has neither size nor digest, so the summary and the
        // tooltip are expected empty instead of showing "0 bytes".
        QTest::newRow("unreadable: no digest to show")
            << report(0, {}, QStringLiteral("cannot read the file: Permission denied"), {}) << QString()
            << QString() << "This image cannot be uploaded: cannot read the file: Permission denied"
            << UploadProgressBar::failureColor();
        // A size of 1 also covers the singular "byte".
        QTest::newRow("markup in a reason stays text")
            << report(1, digest, QStringLiteral("<b>line 1</b>"), {})
            << QStringLiteral("1 byte · SHA-256 805a3a3984d4") << tooltip
            << "This image cannot be uploaded: <b>line 1</b>" << UploadProgressBar::failureColor();
    }

    void showsWhatTheCheckFound()
    {
        QFETCH(HexImageReport, shown);
        QFETCH(QString, summary);
        QFETCH(QString, tooltip);
        QFETCH(QString, message);
        QFETCH(QColor, messageColor);
        ImageSummaryLabel widget;
        widget.resize(480, 80);
        // A child's isVisible is true only while its window is shown too, so the visibility checks
        // below need the widget on screen first.
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.setReport(shown);

        const auto* summaryLabel = widget.findChild<QLabel*>(QStringLiteral("imageSummary"));
        const auto* messageLabel = widget.findChild<QLabel*>(QStringLiteral("imageMessage"));
        QCOMPARE(widget.summaryText(), summary);
        // An empty text has to hide its label, not just leave it blank.
        QCOMPARE(summaryLabel->isVisible(), !summary.isEmpty());
        QCOMPARE(summaryLabel->toolTip(), tooltip);
        QCOMPARE(widget.messageText(), message);
        QCOMPARE(messageLabel->isVisible(), !message.isEmpty());
        QCOMPARE(messageLabel->textFormat(), Qt::PlainText);
        if (messageColor.isValid())
            QCOMPARE(messageLabel->palette().color(QPalette::WindowText), messageColor);
    }

    void checkingAndClearing()
    {
        ImageSummaryLabel widget;
        widget.resize(480, 80);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // Starts from a refusal with a digest, so summary, message and tooltip all hold something
        // that setChecking has to replace or remove.
        widget.setReport(report(10, digest, QStringLiteral("the image holds no data"), {}));
        widget.setChecking();
        QCOMPARE(widget.summaryText(), QStringLiteral("Checking the image…"));
        QCOMPARE(widget.messageText(), QString());
        QCOMPARE(widget.findChild<QLabel*>(QStringLiteral("imageSummary"))->toolTip(), QString());
        widget.clear();
        QCOMPARE(widget.summaryText(), QString());
        QCOMPARE(widget.messageText(), QString());
        QVERIFY(!widget.findChild<QLabel*>(QStringLiteral("imageSummary"))->isVisible());
    }
};

QTEST_MAIN(ImageSummaryLabelTest)
#include "tst_ImageSummaryLabel.moc"
