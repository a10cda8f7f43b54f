/*
 * Shows what is known of an image: a line with its size and short digest, and below it a refusal
 * or a warning in its own colour. Both setters begin with clear(), so nothing of the previous
 * image stays behind, and then show only the labels they fill.
 */
#include "ui/ImageSummaryLabel.h"

#include "core/HexImageReport.h"
#include "ui/SecondaryText.h"
#include "ui/UploadProgressBar.h"
#include "ui/WarningIcon.h"

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

ImageSummaryLabel::ImageSummaryLabel(QWidget* parent)
    : QWidget(parent)
    , m_summary(new QLabel(this))
    , m_message(new QLabel(this))
{
    m_summary->setObjectName(QStringLiteral("imageSummary"));
    m_message->setObjectName(QStringLiteral("imageMessage"));
    for (QLabel* label : {m_summary, m_message}) {
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    m_message->setWordWrap(true);
    SecondaryText::apply(*m_summary);
    // The summary's line is kept while there is none to show, so that choosing an image moves nothing
    // below it.
    QSizePolicy keepLine = m_summary->sizePolicy();
    keepLine.setRetainSizeWhenHidden(true);
    m_summary->setSizePolicy(keepLine);
    // The retained space follows the size hint, which depends on the text; the minimum keeps a
    // full line's height even while the text is empty.
    m_summary->setMinimumHeight(m_summary->fontMetrics().height());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(m_summary);
    column->addWidget(m_message);
    clear();
}

void ImageSummaryLabel::clear()
{
    m_summary->clear();
    m_summary->setToolTip(QString());
    m_summary->hide();
    m_message->clear();
    m_message->hide();
}

void ImageSummaryLabel::setChecking()
{
    clear();
    m_summary->setText(tr("Checking the image…"));
    m_summary->show();
}

void ImageSummaryLabel::setReport(const HexImageReport& report)
{
    clear();
    // A file that could not be read has no digest; there is nothing to tell it by.
    if (!report.sha256.isEmpty()) {
        // The count is grouped by locale, such as "12,345 bytes" in English; zero takes the plural
        // form.
        const QString size =
            report.sizeBytes == 1 ? tr("1 byte") : tr("%1 bytes").arg(QLocale().toString(report.sizeBytes));
        m_summary->setText(tr("%1 · SHA-256 %2").arg(size, report.shortSha256()));
        m_summary->setToolTip(tr("SHA-256 %1").arg(report.sha256));
        m_summary->show();
    }
    // A refusal takes precedence: a report with both shows no warning. With neither, the message
    // stays hidden.
    if (!report.isAccepted())
        showMessage(tr("This image cannot be uploaded: %1").arg(report.refusal),
                    UploadProgressBar::failureColor());
    else if (!report.warning.isEmpty())
        showMessage(tr("Warning: %1").arg(report.warning), WarningIcon::color());
}

QString ImageSummaryLabel::summaryText() const
{
    // isVisibleTo asks whether the label would show if this widget did, so the answer is right
    // before the window is shown.
    return m_summary->isVisibleTo(this) ? m_summary->text() : QString();
}

QString ImageSummaryLabel::messageText() const
{
    return m_message->isVisibleTo(this) ? m_message->text() : QString();
}

void ImageSummaryLabel::showMessage(const QString& text, const QColor& color)
{
    QPalette palette = m_message->palette();
    // Set for each group, so the colour stays when the window loses focus or the widget is
    // disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, color);
    m_message->setPalette(palette);
    m_message->setText(text);
    m_message->show();
}
