#include "station/SlotNaming.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SlotNaming", text);
}

} // namespace

QString SlotNaming::boardMenuText() const
{
    if (!canName())
        return tr("No slot known for %1 (slots are read for USB boards on Linux)").arg(port);
    return name.isEmpty() ? tr("Name Slot %1...").arg(slot) : tr("Rename Slot %1...").arg(name);
}

QString SlotNaming::stationMenuText() const
{
    const QString where = tr("%1 (%2)").arg(slot, port);
    return (name.isEmpty() ? where : tr("%1 — %2").arg(name, where)) + QStringLiteral("...");
}

QString SlotNaming::question() const
{
    return tr("Name of the slot at USB %1, where %2 sits (empty: the USB path is shown):").arg(slot, port);
}

QString SlotNaming::noneText()
{
    return tr("None of the boards plugged in has a known USB slot (slots are read for USB boards on Linux)");
}
