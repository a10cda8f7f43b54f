#pragma once

#include "bootcheck/BootCheckSettings.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// Station > Boot Check...: whether the station checks each freshly flashed board for its line, and
// which line, how long and at which baud rate. OK takes the choice only when it can be used; otherwise
// the dialog stays and says why, naming the pattern.
class BootCheckDialog : public QDialog
{
    Q_OBJECT

public:
    // `current`: the check the station runs (none: off); `fields`: what the fields show while it is off.
    BootCheckDialog(const std::optional<BootCheckSettings>& current, const BootCheckSettings& fields,
                    QWidget* parent = nullptr);

    // The choice once accepted: none for off.
    std::optional<BootCheckSettings> chosen() const;
    // Takes it unless the fields cannot be used.
    void accept() override;

private:
    BootCheckSettings fieldsShown() const;
    void showEnabled();

    QCheckBox* m_on;
    QLineEdit* m_pattern;
    QSpinBox* m_seconds;
    QSpinBox* m_baud;
    QLabel* m_refusal;
    QDialogButtonBox* m_buttons;
};
