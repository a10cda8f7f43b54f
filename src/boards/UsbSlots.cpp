#include "boards/UsbSlots.h"

#include <QFileInfo>
#include <QRegularExpression>

UsbSlots::UsbSlots(QString sysRoot)
    : m_sysRoot(std::move(sysRoot))
{}

bool UsbSlots::isUsbDeviceName(QStringView name)
{
    static const QRegularExpression device(QStringLiteral("^[0-9]+-[0-9]+(\\.[0-9]+)*$"));
    return device.match(name).hasMatch();
}

QString UsbSlots::slotOf(const QString& port) const
{
    const QString name = QFileInfo(port).fileName();
    if (name.isEmpty() || m_sysRoot.isEmpty())
        return QString();
    // The tty's device link leads into the device tree: to the USB interface (cdc_acm) or to the
    // converter's own node below it (usb-serial); the USB device is the nearest ancestor named as one.
    const QString device =
        QFileInfo(m_sysRoot + QStringLiteral("/class/tty/") + name + QStringLiteral("/device"))
            .canonicalFilePath();
    if (device.isEmpty())
        return QString();
    const QString root = QFileInfo(m_sysRoot).canonicalFilePath();
    QStringView path(device);
    while (path.size() > root.size()) {
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash < 0)
            break;
        const QStringView last = path.sliced(slash + 1);
        if (isUsbDeviceName(last))
            return last.toString();
        path = path.first(slash);
    }
    return QString();
}
