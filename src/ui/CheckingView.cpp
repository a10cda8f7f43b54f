/*
 * Stacks a spinner over a dimmed message, with equal stretches above and below to keep the pair
 * vertically centred. The spinner animates by its own visibility, so nothing here drives it.
 */
#include "ui/CheckingView.h"

#include "ui/SecondaryText.h"
#include "ui/Spinner.h"

#include <QLabel>
#include <QVBoxLayout>

CheckingView::CheckingView(QWidget* parent)
    : QWidget(parent)
{
    auto* message = new QLabel(tr("Checking arduino-cli installation..."), this);
    SecondaryText::apply(*message);

    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(15);
    stack->addStretch();
    stack->addWidget(new Spinner(this), 0, Qt::AlignHCenter);
    stack->addWidget(message, 0, Qt::AlignHCenter);
    stack->addStretch();
}
