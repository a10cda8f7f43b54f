/*
 * Lays out one centred column that switches between two faces: the install and check buttons, or
 * the progress row with its spinner and Cancel. WindowState::isInstalling() picks the face, and
 * clicks are merely passed on as signals, so a click changes nothing here until the state reports
 * it. The log below depends on the console output alone.
 */
#include "ui/ToolMissingScreen.h"

#include "ui/FilledButton.h"
#include "ui/SecondaryText.h"
#include "ui/Spinner.h"
#include "ui/TranscriptView.h"
#include "ui/WarningIcon.h"
#include "ui/WindowState.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Cancel is a child of m_progressRow, so hiding the row hides it too. Members are initialised in
// the order the class declares them, so m_progressRow must stay declared before m_cancelButton.
ToolMissingScreen::ToolMissingScreen(const WindowState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_installButton(new FilledButton(tr("Install Arduino CLI"), this))
    , m_checkButton(new QPushButton(tr("Check Again"), this))
    , m_progressRow(new QWidget(this))
    , m_cancelButton(new QPushButton(tr("Cancel"), m_progressRow))
    , m_log(new QGroupBox(tr("Installation Log"), this))
{
    auto* title = new QLabel(tr("Arduino CLI Not Found"), this);
    QFont titleFont = title->font();
    // Scaled from the widget's own font, so the title follows the desktop's text size: 10 pt
    // becomes 14.5 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.45);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);

    auto* explanation = new QLabel(tr("The arduino-cli tool is required but not found in ~/bin"), this);
    m_checkButton->setToolTip(tr("Look in ~/bin again, for a tool put there by hand"));
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignHCenter);
    SecondaryText::apply(*explanation);

    m_installButton->setPadding(30, 12);

    auto* progressText = new QLabel(tr("Installing arduino-cli..."), m_progressRow);
    SecondaryText::apply(*progressText);
    auto* progress = new QVBoxLayout(m_progressRow);
    progress->setSpacing(10);
    progress->addWidget(new Spinner(m_progressRow), 0, Qt::AlignHCenter);
    progress->addWidget(progressText, 0, Qt::AlignHCenter);
    // Read aloud without its surroundings, "Cancel" would not say what it cancels.
    m_cancelButton->setAccessibleName(tr("Cancel installation"));
    progress->addWidget(m_cancelButton, 0, Qt::AlignHCenter);

    // The log keeps its place while lines arrive: the operator scrolls it by hand.
    auto* logView = new TranscriptView(m_state, TranscriptView::Scrolling::StayPut, m_log);
    logView->setAccessibleName(tr("Installation Log"));
    auto* logLayout = new QVBoxLayout(m_log);
    logLayout->addWidget(logView);

    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(20);
    // This stretch and the one at the end share the spare height equally, which keeps the column
    // in the middle.
    stack->addStretch();
    stack->addWidget(new WarningIcon(this), 0, Qt::AlignHCenter);
    stack->addWidget(title, 0, Qt::AlignHCenter);
    stack->addWidget(explanation);
    stack->addWidget(m_progressRow, 0, Qt::AlignHCenter);
    stack->addWidget(m_installButton, 0, Qt::AlignHCenter);
    stack->addWidget(m_checkButton, 0, Qt::AlignHCenter);
    stack->addWidget(m_log);
    stack->addStretch();

    connect(m_installButton, &QPushButton::clicked, this, &ToolMissingScreen::installRequested);
    connect(m_cancelButton, &QPushButton::clicked, this, &ToolMissingScreen::cancelRequested);
    connect(m_checkButton, &QPushButton::clicked, this, &ToolMissingScreen::checkRequested);
    connect(&m_state, &WindowState::isInstallingChanged, this, &ToolMissingScreen::showInstallState);
    connect(&m_state, &WindowState::consoleOutputChanged, this, &ToolMissingScreen::showLog);
    // The signals tell of later changes only, so what the state holds already is shown here.
    showInstallState();
    showLog();
}

void ToolMissingScreen::showInstallState()
{
    const bool installing = m_state.isInstalling();
    // Hidden widgets take no room in the layout, so the progress row appears where the buttons
    // were.
    m_progressRow->setVisible(installing);
    m_installButton->setVisible(!installing);
    m_checkButton->setVisible(!installing);
}

void ToolMissingScreen::showLog()
{
    // Not tied to installing: the output of a run that has ended stays readable as long as the
    // state keeps it.
    m_log->setVisible(!m_state.consoleOutput().isEmpty());
}
