#pragma once

#include "boards/BoardIdentity.h"
#include "station/SlotNaming.h"

#include <QList>
#include <QMap>
#include <QString>

// What the operator named the slots of the fixture (by USB path), and how a board's slot is shown and
// offered for naming. A value, kept in the station's options.
class SlotNames
{
public:
    SlotNames() = default;
    // Each name is taken as nameSlot() takes it.
    explicit SlotNames(const QMap<QString, QString>& names);

    // Empty when unnamed.
    QString slotName(const QString& slot) const;
    // Names the slot, trimmed; an empty name forgets it, and a slot not known (empty) takes none.
    // Whether any name changed.
    bool nameSlot(const QString& slot, const QString& name);
    // How a board's place on the fixture is shown: the slot's name, else its USB path, else nothing.
    QString slotLabel(const BoardIdentity& identity) const;
    // Naming the slot of that board (a row's or a listed one's).
    SlotNaming slotNaming(const BoardIdentity& identity) const;
    // The slots of `boards` (those plugged in, in port order) that tell theirs, in that order.
    QList<SlotNaming> nameableSlots(const QList<BoardIdentity>& boards) const;

    // Every named slot with its name.
    const QMap<QString, QString>& names() const { return m_names; }

    friend bool operator==(const SlotNames&, const SlotNames&) = default;

private:
    QMap<QString, QString> m_names;
};
