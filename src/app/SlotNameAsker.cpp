/*
 * Builds a callable that asks for a slot's name in a modal input dialog, starting from the current
 * name.
 */
#include "app/SlotNameAsker.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>

SlotNameAsker systemSlotNameAsker(QWidget* parent)
{
    return [parent](const SlotNaming& naming) -> std::optional<QString> {
        bool named = false;
        const QString name =
            QInputDialog::getText(parent, QCoreApplication::translate("SlotNameAsker", "Name a Slot"),
                                  naming.question(), QLineEdit::Normal, naming.name, &named);
        // Only the flag shows a cancel; an empty name confirmed with OK is returned as a value.
        if (!named)
            return std::nullopt;
        return name;
    };
}
