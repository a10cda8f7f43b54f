/*
 * Lets the operator switch serial numbering on or off and edit its scheme as form fields. The
 * constructor lays out the widgets, fills them through showFields() and has showEnabled() grey out
 * what the current choices do not use. On OK, accept() asks chosen() to turn the fields into a
 * scheme and then offers the result to the m_take callback. A refusal from either step appears in
 * m_refusal and keeps the dialog open.
 */
#include "app/SerialNumbersDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

SerialNumbersDialog::SerialNumbersDialog(const std::optional<SerialNumberScheme>& current,
                                         const std::optional<SerialNumberScheme>& fields,
                                         QString recordFolder, Take take, QWidget* parent)
    : QDialog(parent)
    , m_recordFolder(std::move(recordFolder))
    , m_take(std::move(take))
    , m_on(new QCheckBox(tr("Write a serial number into each board"), this))
    , m_address(new QLineEdit(this))
    , m_format(new QComboBox(this))
    , m_width(new QSpinBox(this))
    , m_prefix(new QLineEdit(this))
    , m_fromRange(new QRadioButton(tr("Numbers from"), this))
    , m_first(new QLineEdit(this))
    , m_to(new QLabel(tr("to"), this))
    , m_last(new QLineEdit(this))
    , m_fromFile(new QRadioButton(tr("Numbers from a file"), this))
    , m_numberFile(new QLineEdit(this))
    , m_browse(new QPushButton(tr("Browse..."), this))
    , m_placeholder(new QLineEdit(this))
    , m_refusal(new QLabel(this))
    , m_form(new QFormLayout)
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(tr("Serial Numbers"));
    m_address->setToolTip(tr("The flash address of the number's first byte, as 0x3D000 or in decimal"));
    m_format->addItem(tr("32-bit number (uint32le)"), int(SerialNumberScheme::Format::Uint32Le));
    m_format->addItem(tr("Text (ascii)"), int(SerialNumberScheme::Format::Ascii));
    m_width->setRange(1, int(SerialNumberScheme::widestAscii));
    m_width->setSuffix(tr(" digits"));
    m_prefix->setToolTip(tr("Printable ASCII written before the digits, such as VT-"));
    // At most 15 digits: every such number is kept exactly.
    const auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,15}")), this);
    // The pattern also lets a bound stay empty, so a missing number is not stopped here. The
    // validator limits typing only: text that showFields() sets from a scheme does not pass
    // through it.
    for (QLineEdit* bound : {m_first, m_last})
        bound->setValidator(digits);
    m_first->setAccessibleName(tr("First number"));
    m_last->setAccessibleName(tr("Last number"));
    m_to->setBuddy(m_last);
    m_numberFile->setAccessibleName(tr("Number file"));
    m_numberFile->setToolTip(tr("One number a line, handed out in order; a relative path is the record "
                                "folder's"));
    m_placeholder->setToolTip(tr("The bytes the image holds where the number goes, such as FF FF FF FF: an "
                                 "upload whose image holds others there is refused"));
    m_refusal->setObjectName(QStringLiteral("refusal"));
    // Plain text, so that a refusal containing characters such as < is shown literally and not
    // read as markup.
    m_refusal->setTextFormat(Qt::PlainText);
    m_refusal->setWordWrap(true);
    m_refusal->hide();

    auto* explanation = new QLabel(tr("Each board gets the next number of the pool, written into its copy of "
                                      "the image before the upload. A number written to a board is never "
                                      "handed out again."),
                                   this);
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);

    auto* form = m_form;
    form->addRow(tr("&Address:"), m_address);
    form->addRow(tr("&Format:"), m_format);
    form->addRow(tr("&Width:"), m_width);
    form->addRow(tr("&Prefix:"), m_prefix);

    auto* pool = new QGridLayout;
    pool->addWidget(m_fromRange, 0, 0);
    pool->addWidget(m_first, 0, 1);
    pool->addWidget(m_to, 0, 2);
    pool->addWidget(m_last, 0, 3);
    pool->addWidget(m_fromFile, 1, 0);
    pool->addWidget(m_numberFile, 1, 1, 1, 2);
    pool->addWidget(m_browse, 1, 3);
    pool->setColumnStretch(1, 1);
    pool->setColumnStretch(3, 1);

    auto* placeholderForm = new QFormLayout;
    // Grey hint text inside a field reads too faintly: what is optional says so in its label.
    placeholderForm->addRow(tr("P&laceholder (optional):"), m_placeholder);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(m_on);
    layout->addLayout(form);
    layout->addLayout(pool);
    layout->addLayout(placeholderForm);
    layout->addWidget(m_refusal);
    layout->addWidget(m_buttons);
    setMinimumWidth(560);

    // Tab goes as the fields are laid out, top to bottom and left to right.
    QWidget* previous = m_on;
    for (QWidget* next :
         std::initializer_list<QWidget*>{m_address, m_format, m_width, m_prefix, m_fromRange, m_first, m_last,
                                         m_fromFile, m_numberFile, m_browse, m_placeholder, m_buttons}) {
        // Each call links one pair, so the list order is the tab order; a new field has to be
        // added at its place in the list.
        setTabOrder(previous, next);
        previous = next;
    }

    m_on->setChecked(current.has_value());
    // The scheme in use comes first, then the fields handed in for when numbering is off, and last
    // the suggestion. The fields are filled before the signals are connected, so showEnabled()
    // does not run for each value set; the one call at the end of the constructor brings
    // everything in line.
    const std::optional<SerialNumberScheme>& shown = current ? current : fields;
    showFields(shown ? SerialSchemeFields::of(*shown) : SerialSchemeFields::suggested());

    connect(m_buttons, &QDialogButtonBox::accepted, this, &SerialNumbersDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &SerialNumbersDialog::reject);
    connect(m_on, &QCheckBox::toggled, this, &SerialNumbersDialog::showEnabled);
    connect(m_format, &QComboBox::currentIndexChanged, this, &SerialNumbersDialog::showEnabled);
    // One connection covers both radio buttons: they share a parent and so exclude each other,
    // which means that choosing the file also toggles this one.
    connect(m_fromRange, &QRadioButton::toggled, this, &SerialNumbersDialog::showEnabled);
    connect(m_browse, &QPushButton::clicked, this, &SerialNumbersDialog::browseForNumberFile);
    // A refusal speaks of the fields as they were: once one is edited it no longer stands.
    for (QLineEdit* edit : {m_address, m_prefix, m_first, m_last, m_numberFile, m_placeholder})
        connect(edit, &QLineEdit::textEdited, m_refusal, &QLabel::hide);
    showEnabled();
}

void SerialNumbersDialog::showFields(const SerialSchemeFields& fields)
{
    m_address->setText(fields.address);
    // The entry is looked up by its stored format value, not by position, so the entries can be
    // reordered without changing what is selected.
    m_format->setCurrentIndex(m_format->findData(int(fields.format)));
    m_width->setValue(fields.width);
    m_prefix->setText(fields.prefix);
    (fields.fromFile ? m_fromFile : m_fromRange)->setChecked(true);
    // The range and the file are both filled in, whichever is chosen, so switching between them
    // shows the values the other one holds.
    m_first->setText(fields.first);
    m_last->setText(fields.last);
    m_numberFile->setText(fields.numberFile);
    m_placeholder->setText(fields.placeholder);
}

// Reads the widgets back in the same terms showFields() writes them, including disabled ones. Text
// is taken as typed, without trimming or checking. A field added to SerialSchemeFields has to be
// handled in both methods, or it is lost between opening the dialog and OK.
SerialSchemeFields SerialNumbersDialog::fieldsShown() const
{
    SerialSchemeFields fields;
    fields.address = m_address->text();
    fields.format = SerialNumberScheme::Format(m_format->currentData().toInt());
    fields.width = m_width->value();
    fields.prefix = m_prefix->text();
    fields.fromFile = m_fromFile->isChecked();
    fields.first = m_first->text();
    fields.last = m_last->text();
    fields.numberFile = m_numberFile->text();
    fields.placeholder = m_placeholder->text();
    return fields;
}

// Yields one of three results: an empty optional for off, a scheme, or the refusal text from the
// conversion. It changes nothing in the dialog, so it can be called at any time.
std::variant<std::optional<SerialNumberScheme>, QString> SerialNumbersDialog::chosen() const
{
    // Off is decided before the fields are looked at, so half-filled or unusable fields do not
    // keep the operator from switching numbering off.
    if (!m_on->isChecked())
        return std::optional<SerialNumberScheme>();
    std::variant<SerialNumberScheme, QString> scheme = fieldsShown().scheme();
    if (const QString* refusal = std::get_if<QString>(&scheme))
        return *refusal;
    return std::optional(std::get<SerialNumberScheme>(std::move(scheme)));
}

// Two checks have to pass before the dialog closes: the fields must convert to a scheme, and the
// callback must take the choice. Switching off goes through the callback as well, as an empty
// optional.
void SerialNumbersDialog::accept()
{
    const std::variant<std::optional<SerialNumberScheme>, QString> choice = chosen();
    if (const QString* refusal = std::get_if<QString>(&choice)) {
        showRefusal(*refusal);
        return;
    }
    // Without a callback the refusal is empty, so a choice that converts is accepted as it is.
    if (const QString refusal =
            m_take ? m_take(std::get<std::optional<SerialNumberScheme>>(choice)) : QString();
        !refusal.isEmpty()) {
        showRefusal(refusal);
        return;
    }
    // The base class call closes the dialog with the Accepted result; the returns above skip it,
    // which is what keeps the dialog open.
    QDialog::accept();
}

void SerialNumbersDialog::showRefusal(const QString& refusal)
{
    m_refusal->setText(refusal);
    m_refusal->show();
}

// Works out every field's state anew from the check box, the format and the number source, so it
// can run after any change in any order. With numbering on, the text format and a number file, for
// example, the width, prefix, file field and Browse button are enabled, while both range bounds
// and the "to" between them are disabled.
void SerialNumbersDialog::showEnabled()
{
    const bool on = m_on->isChecked();
    const bool text = m_format->currentData().toInt() == int(SerialNumberScheme::Format::Ascii);
    const bool range = m_fromRange->isChecked();
    for (QWidget* field :
         std::initializer_list<QWidget*>{m_address, m_format, m_fromRange, m_fromFile, m_placeholder})
        field->setEnabled(on);
    for (QWidget* field : std::initializer_list<QWidget*>{m_width, m_prefix})
        field->setEnabled(on && text);
    for (QWidget* field : std::initializer_list<QWidget*>{m_first, m_to, m_last})
        field->setEnabled(on && range);
    for (QWidget* field : std::initializer_list<QWidget*>{m_numberFile, m_browse})
        field->setEnabled(on && !range);
    // The labels of the fields follow them, so that a disabled field reads as one.
    for (QWidget* field : std::initializer_list<QWidget*>{m_width, m_prefix}) {
        // The form layout made these labels itself from the row texts, so they are found through
        // the field. The lookup gives null for a field without a label.
        if (QWidget* label = m_form->labelForField(field))
            label->setEnabled(field->isEnabled());
    }
    // With numbering off the fields are no longer used, so a refusal about them has nothing left
    // to say.
    if (!on)
        m_refusal->hide();
}

void SerialNumbersDialog::browseForNumberFile()
{
    // Window-modal and never waited for, as this dialog is.
    const QString shown = m_numberFile->text().trimmed();
    // An empty field opens the chooser at the record folder. Otherwise a relative path is resolved
    // against that folder, so numbers.txt in /records gives /records/numbers.txt, while an
    // absolute path is kept as it is.
    auto* chooser = new QFileDialog(this, tr("Numbers from a file"),
                                    shown.isEmpty() ? m_recordFolder : QDir(m_recordFolder).filePath(shown));
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setFileMode(QFileDialog::ExistingFile);
    connect(chooser, &QFileDialog::fileSelected, m_numberFile, [this](const QString& path) {
        m_numberFile->setText(SerialSchemeFields::numberFileFor(path, m_recordFolder));
        // Setting the text from code does not emit textEdited, so the connection that hides the
        // refusal on typing does not run and it is hidden here.
        m_refusal->hide();
    });
    chooser->open();
}
