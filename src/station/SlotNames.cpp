#include "station/SlotNames.h"

SlotNames::SlotNames(const QMap<QString, QString>& names)
{
    for (auto name = names.cbegin(); name != names.cend(); ++name)
        nameSlot(name.key(), name.value());
}

QString SlotNames::slotName(const QString& slot) const
{
    return m_names.value(slot);
}

bool SlotNames::nameSlot(const QString& slot, const QString& name)
{
    if (slot.isEmpty())
        return false;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return m_names.remove(slot) > 0;
    if (m_names.value(slot) == trimmed)
        return false;
    m_names.insert(slot, trimmed);
    return true;
}

QString SlotNames::slotLabel(const BoardIdentity& identity) const
{
    const QString name = slotName(identity.slot);
    return name.isEmpty() ? identity.slot : name;
}

SlotNaming SlotNames::slotNaming(const BoardIdentity& identity) const
{
    return {identity.port, identity.slot, slotName(identity.slot)};
}

QList<SlotNaming> SlotNames::nameableSlots(const QList<BoardIdentity>& boards) const
{
    QList<SlotNaming> nameable;
    for (const BoardIdentity& board : boards) {
        if (!board.slot.isEmpty())
            nameable.append(slotNaming(board));
    }
    return nameable;
}
