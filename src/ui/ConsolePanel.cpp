#include "ui/ConsolePanel.h"

#include "ui/FlatButton.h"
#include "ui/TranscriptView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The console never has less than this height, and takes whatever height the window has to spare.
constexpr int leastHeight = 200;

void growWithTheWindow(TranscriptView& view)
{
    view.setMinimumHeight(leastHeight);
    view.setMaximumHeight(QWIDGETSIZE_MAX);
    view.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

} // namespace

ConsolePanel::ConsolePanel(const ConsoleTranscript& state, QWidget* parent)
    : QGroupBox(parent)
    , m_transcript(new TranscriptView(state, TranscriptView::Scrolling::FollowOutput, this))
    , m_caption(new QLabel(tr("Console Output"), this))
    , m_ownTranscriptButton(new FlatButton(tr("Window Console"), this))
    , m_copyButton(new FlatButton(tr("Copy"), this))
    , m_saveButton(new FlatButton(tr("Save Transcript..."), this))
{
    m_transcript->setPlaceholderText(tr("Ready..."));
    m_transcript->setAccessibleName(tr("Console Output"));
    m_copyButton->setToolTip(tr("Copy the whole console output to the clipboard"));
    m_saveButton->setToolTip(tr("Save the console output shown to a text file"));
    m_caption->setTextFormat(Qt::PlainText);
    m_ownTranscriptButton->setToolTip(tr("Show the window's own console output again"));
    m_ownTranscriptButton->hide();
    // A long port in the caption is cut rather than widening the column.
    m_caption->setSizePolicy(QSizePolicy::Ignored, m_caption->sizePolicy().verticalPolicy());
    growWithTheWindow(*m_transcript);

    auto* header = new QHBoxLayout;
    header->addWidget(m_caption, 1);
    header->addWidget(m_ownTranscriptButton);
    header->addWidget(m_saveButton);
    header->addWidget(m_copyButton);

    auto* column = new QVBoxLayout(this);
    column->addLayout(header);
    column->addWidget(m_transcript);

    // Reading order: the buttons left to right, then the transcript under them.
    const QList<QWidget*> order = focusOrder();
    for (qsizetype index = 1; index < order.size(); ++index)
        QWidget::setTabOrder(order.at(index - 1), order.at(index));

    connect(m_copyButton, &QPushButton::clicked, this, &ConsolePanel::copyRequested);
    connect(m_saveButton, &QPushButton::clicked, this, &ConsolePanel::saveRequested);
    connect(m_ownTranscriptButton, &QPushButton::clicked, this, &ConsolePanel::ownTranscriptRequested);
}

void ConsolePanel::showTranscriptOf(const ConsoleTranscript& state, const QString& caption, bool own)
{
    m_caption->setText(caption);
    m_ownTranscriptButton->setVisible(!own);
    // A view reads one state for its life: another transcript gets a view of its own.
    auto* view = new TranscriptView(state, TranscriptView::Scrolling::FollowOutput, this);
    view->setPlaceholderText(m_transcript->placeholderText());
    view->setAccessibleName(m_transcript->accessibleName());
    growWithTheWindow(*view);
    delete layout()->replaceWidget(m_transcript, view);
    delete m_transcript;
    m_transcript = view;
    QWidget::setTabOrder(m_copyButton, m_transcript);
    m_transcript->show();
    m_transcript->showEnd();
}

QList<QWidget*> ConsolePanel::focusOrder() const
{
    return {m_ownTranscriptButton, m_saveButton, m_copyButton, m_transcript};
}
