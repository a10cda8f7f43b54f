#include "app/AboutDialog.h"

#include "app/ApplicationIdentity.h"
#include "app/ProjectMetadata.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>

namespace AboutDialog {

QString title()
{
    return QCoreApplication::translate("AboutDialog", "About Vantrel Firmware Uploader");
}

QString details(const std::optional<QString>& arduinoCliVersion, ToolVersion::Presence presence)
{
    const QString toolVersion = ToolVersion::shown(arduinoCliVersion, presence);
    return QCoreApplication::translate("AboutDialog", "Version %1")
               .arg(QLatin1String(ProjectMetadata::version)) +
           u'\n' +
           QCoreApplication::translate("AboutDialog", "Qt version %1").arg(QLatin1String(qVersion())) +
           u'\n' + QCoreApplication::translate("AboutDialog", "arduino-cli version: %1").arg(toolVersion);
}

int widthForTitle(const QWidget& box)
{
    // Title bars set their text about as large as a bold window font; their buttons and margins take
    // about 160 pixels beside it.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    return QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 160;
}

QMessageBox* open(QWidget& window, const std::optional<QString>& arduinoCliVersion,
                  ToolVersion::Presence presence)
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
    update(*box, arduinoCliVersion, presence);
    box->setStandardButtons(QMessageBox::Ok);
    // A message box is only as wide as its message; a strut across its layout keeps the title whole.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(widthForTitle(*box), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box->open();
    return box;
}

void update(QMessageBox& box, const std::optional<QString>& arduinoCliVersion, ToolVersion::Presence presence)
{
    box.setInformativeText(details(arduinoCliVersion, presence));
    // The tool's version is its own text: never read as markup.
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
}

} // namespace AboutDialog
