#include "app/ApplicationIdentity.h"

#include "app/ProjectMetadata.h"

#include <QApplication>
#include <QIcon>

namespace ApplicationIdentity {

void apply()
{
    QApplication::setApplicationName(QStringLiteral("Vantrel Firmware Uploader"));
    QApplication::setApplicationVersion(QLatin1String(ProjectMetadata::version));
    QGuiApplication::setDesktopFileName(QLatin1String(ProjectMetadata::applicationId));
    QApplication::setWindowIcon(icon());
}

QIcon icon()
{
    return QIcon(QStringLiteral(":/icons/application-icon.svg"));
}

} // namespace ApplicationIdentity
