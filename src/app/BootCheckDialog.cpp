/*
 * Edits the optional boot check: a checkbox decides whether there is a check at all, and three
 * fields hold its pattern, waiting time and baud rate. The constructor fills the widgets,
 * fieldsShown reads them back and chosen wraps the result, or gives none when the box is unticked.
 * accept asks the settings for a problem and closes the dialog only when there is none.
 */
#include "app/BootCheckDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

BootCheckDialog::BootCheckDialog(const std::optional<BootCheckSettings>& current,
                                 const BootCheckSettings& fields, QWidget* parent)
    : QDialog(parent)
    , m_on(new QCheckBox(tr("Check that each board runs after its upload"), this))
    , m_pattern(new QLineEdit(this))
    , m_seconds(new QSpinBox(this))
    , m_baud(new QSpinBox(this))
    , m_refusal(new QLabel(this))
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(tr("Boot Check"));
    // A running check wins over the remembered fields, which only fill the dialog while the check
    // is off.
    const BootCheckSettings shown = current.value_or(fields);
    m_on->setChecked(current.has_value());
    m_pattern->setText(shown.pattern);
    m_pattern->setPlaceholderText(tr("FW-OK serial={serial}"));
    m_pattern->setToolTip(tr("A regular expression; {serial} stands for the serial number flashed into the "
                             "board"));
    m_seconds->setRange(BootCheckSettings::minSeconds, BootCheckSettings::maxSeconds);
    m_seconds->setSuffix(tr(" s"));
    m_seconds->setValue(shown.seconds);
    // The range must come before the value, because a spin box clamps to its current range. With
    // Qt's default of 0 to 99, a baud rate of 9600 would be cut to 99.
    m_baud->setRange(BootCheckSettings::minBaud, BootCheckSettings::maxBaud);
    m_baud->setValue(shown.baud);
    m_refusal->setTextFormat(Qt::PlainText);
    m_refusal->setWordWrap(true);
    m_refusal->hide();

    auto* explanation = new QLabel(tr("After a successful upload the station opens the board's serial port, "
                                      "which restarts the board, and waits for a line matching the pattern. "
                                      "Only then is the upload done."),
                                   this);
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(tr("&Pattern:"), m_pattern);
    form->addRow(tr("&Wait up to:"), m_seconds);
    form->addRow(tr("&Baud rate:"), m_baud);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(m_on);
    layout->addLayout(form);
    layout->addWidget(m_refusal);
    layout->addWidget(m_buttons);
    setMinimumWidth(480);

    connect(m_buttons, &QDialogButtonBox::accepted, this, &BootCheckDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &BootCheckDialog::reject);
    connect(m_on, &QCheckBox::toggled, this, &BootCheckDialog::showEnabled);
    // An old refusal goes away as soon as the operator types in the pattern.
    connect(m_pattern, &QLineEdit::textEdited, m_refusal, &QLabel::hide);
    // toggled fires only on a change, so the initial enabled state is set here by hand.
    showEnabled();
}

BootCheckSettings BootCheckDialog::fieldsShown() const
{
    // The values are matched by position, and seconds and baud are both ints here, so a swap would
    // go unnoticed by the compiler.
    return {m_pattern->text(), m_seconds->value(), m_baud->value()};
}

std::optional<BootCheckSettings> BootCheckDialog::chosen() const
{
    return m_on->isChecked() ? std::optional(fieldsShown()) : std::nullopt;
}

void BootCheckDialog::accept()
{
    // An unticked box gives no settings to examine, so an unusable pattern cannot keep the
    // operator from turning the check off.
    if (const std::optional<BootCheckSettings> check = chosen()) {
        if (const QString refusal = check->problem(); !refusal.isEmpty()) {
            m_refusal->setText(refusal);
            m_refusal->show();
            m_pattern->setFocus();
            return;
        }
    }
    QDialog::accept();
}

void BootCheckDialog::showEnabled()
{
    // Disabled fields keep their contents, so ticking the box again brings them back.
    for (QWidget* field : std::initializer_list<QWidget*>{m_pattern, m_seconds, m_baud})
        field->setEnabled(m_on->isChecked());
    if (!m_on->isChecked())
        m_refusal->hide();
}
