/*
 * Sets the application-wide names, desktop entry and window icon that Qt keeps in static
 * properties. applyNames() touches only QCoreApplication, while apply() adds the parts that need a
 * graphical application object.
 */
#include "app/ApplicationIdentity.h"

#include "app/ProjectMetadata.h"

#include <QApplication>
#include <QIcon>

namespace ApplicationIdentity {

void applyNames()
{
    // Settings and the upload record are filed under these two names.
    QCoreApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantrel Firmware Uploader"));
    QCoreApplication::setApplicationVersion(QLatin1String(ProjectMetadata::version));
}

void apply()
{
    applyNames();
    QGuiApplication::setDesktopFileName(QLatin1String(ProjectMetadata::applicationId));
    QApplication::setWindowIcon(icon());
}

QIcon icon()
{
    // The ":/" path is read from resources built into the program, not from disk.
    return QIcon(QStringLiteral(":/icons/application-icon.svg"));
}

} // namespace ApplicationIdentity
