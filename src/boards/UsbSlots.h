#pragma once

#include <QString>

// Where on the fixture a serial port's board sits: the USB path of the device the port belongs to
// ("1-1.3": bus 1, root port 1, hub port 3), which stays the same for a socket however the kernel numbers
// the ports. Read from sysfs under a root that tests point at a tree of their own. Quick reads of a
// few links in a memory file system, so it may be asked on the GUI thread.
class UsbSlots
{
public:
    explicit UsbSlots(QString sysRoot = QStringLiteral("/sys"));

    // The USB path of `port` (/dev/ttyACM0, /dev/ttyUSB1); empty when the port has no USB device above it
    // or the system does not say (macOS, a port that has gone).
    QString slotOf(const QString& port) const;

    // Whether `name` is a USB device's name in sysfs ("1-1.3"), not a hub's root ("usb1") or an
    // interface ("1-1.3:1.0").
    static bool isUsbDeviceName(QStringView name);

private:
    QString m_sysRoot;
};
