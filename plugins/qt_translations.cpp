#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace orvat {

namespace {
// The application owns the translator; its name marks it as installed.
const QString kTranslatorName = QStringLiteral("orvat_qt_zh_CN");
} // namespace

bool installQtChineseTranslations()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    // Qt's own dates and numbers (calendars, date fields) in Chinese too.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    if (app->findChild<QTranslator *>(kTranslatorName, Qt::FindDirectChildrenOnly))
        return true;
    auto translator = new QTranslator(app);
    // "qt" is the catalogue that gathers qtbase's and the other modules' texts.
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    translator->setObjectName(kTranslatorName);
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace orvat
