#include "ui/ConsolePanel.h"

#include "ui/TranscriptView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConsolePanel::ConsolePanel(const WindowState& state, QWidget* parent)
    : QGroupBox(parent)
    , m_transcript(new TranscriptView(state, TranscriptView::Scrolling::FollowOutput, this))
    , m_copyButton(new QPushButton(tr("Copy"), this))
    , m_saveButton(new QPushButton(tr("Save Transcript..."), this))
{
    m_transcript->setPlaceholderText(tr("Ready..."));
    m_transcript->setAccessibleName(tr("Console Output"));
    m_copyButton->setFlat(true);
    m_copyButton->setCursor(Qt::PointingHandCursor);
    m_copyButton->setToolTip(tr("Copy the whole console output to the clipboard"));
    m_saveButton->setFlat(true);
    m_saveButton->setCursor(Qt::PointingHandCursor);
    m_saveButton->setToolTip(tr("Save the console output shown to a text file"));

    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(tr("Console Output"), this));
    header->addStretch();
    header->addWidget(m_saveButton);
    header->addWidget(m_copyButton);

    auto* column = new QVBoxLayout(this);
    column->addLayout(header);
    column->addWidget(m_transcript);

    connect(m_copyButton, &QPushButton::clicked, this, &ConsolePanel::copyRequested);
    connect(m_saveButton, &QPushButton::clicked, this, &ConsolePanel::saveRequested);
}
