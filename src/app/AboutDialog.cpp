#include "app/AboutDialog.h"

#include "app/ApplicationIdentity.h"
#include "app/ProjectMetadata.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>

namespace AboutDialog {

QString title()
{
    return QCoreApplication::translate("AboutDialog", "About Vantrel Firmware Uploader");
}

QString details(const std::optional<QString>& arduinoCliVersion)
{
    const QString toolVersion =
        arduinoCliVersion ? *arduinoCliVersion : QCoreApplication::translate("AboutDialog", "unknown");
    return QCoreApplication::translate("AboutDialog", "Version %1")
               .arg(QLatin1String(ProjectMetadata::version)) +
           u'\n' +
           QCoreApplication::translate("AboutDialog", "Qt version %1").arg(QLatin1String(qVersion())) +
           u'\n' + QCoreApplication::translate("AboutDialog", "arduino-cli version: %1").arg(toolVersion);
}

QMessageBox* open(QWidget& window, const std::optional<QString>& arduinoCliVersion)
{
    auto* box = new QMessageBox(&window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(title());
    box->setIconPixmap(ApplicationIdentity::icon().pixmap(64, 64));
    box->setTextFormat(Qt::PlainText);
    box->setText(QCoreApplication::translate("AboutDialog", "Vantrel Firmware Uploader"));
    QFont headline = box->font();
    headline.setBold(true);
    if (auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        text->setFont(headline);
    update(*box, arduinoCliVersion);
    box->setStandardButtons(QMessageBox::Ok);
    box->open();
    return box;
}

void update(QMessageBox& box, const std::optional<QString>& arduinoCliVersion)
{
    box.setInformativeText(details(arduinoCliVersion));
    // The tool's version is its own text: never read as markup.
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
}

} // namespace AboutDialog
