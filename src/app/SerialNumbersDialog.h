#pragma once

#include "serial/SerialNumberScheme.h"
#include "serial/SerialSchemeFields.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <variant>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Station > Serial Numbers...: whether each board gets a number of its own written into its copy of the
// image, where, how it is spelled and which numbers the pool holds. OK takes the choice only when the
// station takes it; otherwise the dialog stays and says why, naming the field.
class SerialNumbersDialog : public QDialog
{
    Q_OBJECT

public:
    // Hands the choice to whoever uses it: the refusal, or empty when it was taken.
    using Take = std::function<QString(const std::optional<SerialNumberScheme>& scheme)>;

    // `current`: the scheme boards get their numbers from (none: off); `fields`: what the fields show
    // while it is off (none: a suggestion); `recordFolder`: where a relative number file is.
    SerialNumbersDialog(const std::optional<SerialNumberScheme>& current,
                        const std::optional<SerialNumberScheme>& fields, QString recordFolder, Take take,
                        QWidget* parent = nullptr);

    // The fields as they read now, whether or not they spell a usable scheme.
    SerialSchemeFields fieldsShown() const;
    // The choice as the fields spell it: a scheme, none for off, or the sentence saying which field
    // cannot be used.
    std::variant<std::optional<SerialNumberScheme>, QString> chosen() const;
    // Closes once the choice is taken; otherwise stays and shows the refusal.
    void accept() override;

private:
    void showFields(const SerialSchemeFields& fields);
    void showEnabled();
    void showRefusal(const QString& refusal);
    void browseForNumberFile();

    QString m_recordFolder;
    Take m_take;
    QCheckBox* m_on;
    QLineEdit* m_address;
    QComboBox* m_format;
    QSpinBox* m_width;
    QLineEdit* m_prefix;
    QRadioButton* m_fromRange;
    QLineEdit* m_first;
    QLabel* m_to;
    QLineEdit* m_last;
    QRadioButton* m_fromFile;
    QLineEdit* m_numberFile;
    QPushButton* m_browse;
    QLineEdit* m_placeholder;
    QLabel* m_refusal;
    QFormLayout* m_form;
    QDialogButtonBox* m_buttons;
};
