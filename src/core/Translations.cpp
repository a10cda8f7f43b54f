/*
 * Loads the embedded English translation and installs it on the application, which owns the
 * translator.
 */
#include "core/Translations.h"

#include <QCoreApplication>
#include <QTranslator>

namespace Translations {

bool install(QCoreApplication& application)
{
    // Once per application object, however often asked.
    constexpr auto name = "vantrelEnglishTranslation";
    // The named child marks the work as done; a failed load deletes it, so a later call tries
    // again.
    if (application.findChild<QTranslator*>(QLatin1String(name), Qt::FindDirectChildrenOnly))
        return true;
    auto* english = new QTranslator(&application);
    english->setObjectName(QLatin1String(name));
    if (!english->load(QStringLiteral(":/translations/vantrel_en.qm"))) {
        delete english;
        return false;
    }
    return QCoreApplication::installTranslator(english);
}

} // namespace Translations
