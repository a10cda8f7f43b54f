/*
 * Builds a callable that asks for a passphrase in a modal input dialog with masked typing.
 */
#include "app/PassphraseAsker.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>

PassphraseAsker systemPassphraseAsker(QWidget* parent)
{
    return [parent]() -> std::optional<QString> {
        const auto tr = [](const char* text) { return QCoreApplication::translate("PassphraseAsker", text); };
        bool given = false;
        const QString passphrase =
            QInputDialog::getText(parent, tr("Leave the Operator View"), tr("The engineer's passphrase:"),
                                  QLineEdit::Password, QString(), &given);
        // The flag tells a cancelled dialog from an empty entry confirmed with OK, which is
        // returned as an empty string.
        if (!given)
            return std::nullopt;
        return passphrase;
    };
}
