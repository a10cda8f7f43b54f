#pragma once

class QCoreApplication;

// The application's texts are English and are their own keys; the English translation adds only the
// singular and plural of the texts with a count. Installed once per application object; asking again
// changes nothing.
namespace Translations {

// Returns whether the translation could be loaded.
bool install(QCoreApplication& application);

} // namespace Translations
