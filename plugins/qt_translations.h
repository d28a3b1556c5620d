#pragma once

namespace orvat {

// Installs the Simplified Chinese translations of Qt's own texts (the file
// dialog, the text fields' context menus, standard buttons) into the running
// application, once, and makes Chinese the default locale whatever the
// system's. False when there is no application or Qt's translations
// are not installed (Debian's qt6-translations-l10n), in which case Qt's texts
// stay in English.
bool installQtChineseTranslations();

} // namespace orvat
