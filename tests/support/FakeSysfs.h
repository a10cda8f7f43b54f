#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// A sysfs tree of a test's own, laid out as the kernel lays it out: <root>/devices/<devicePath>, and
// <root>/class/tty/<tty>/device linked to it. False when the tree could not be made.
inline bool addTtyToSysfs(const QString& root, const QString& tty, const QString& devicePath)
{
    return QDir().mkpath(root + "/devices/" + devicePath) && QDir().mkpath(root + "/class/tty/" + tty) &&
           QFile::link("../../../devices/" + devicePath, root + "/class/tty/" + tty + "/device");
}

// Where an ACM board's tty hangs in the tree: the first interface of the USB device at `usbPath`
// ("1-1/1-1.3"), behind a host controller.
inline QString acmDevicePath(const QString& usbPath)
{
    return "pci0000:00/0000:00:14.0/usb1/" + usbPath + "/" + usbPath.section(u'/', -1) + ":1.0";
}
