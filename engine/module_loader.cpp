/*
 * Loads the application module's library from a directory and returns either its entry function or
 * the library's error text.
 */
#include "module_loader.h"

#include <QDir>
#include <QLibrary>

namespace orvat {

ModuleLoader::Result ModuleLoader::load(const QString &directory)
{
    QLibrary library(QDir(directory).filePath(QString::fromLatin1(kAppModuleLibrary)));
    // Must be set before load(): the returned entry points into the library and outlives this
    // local QLibrary.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load())
        return {nullptr, library.errorString()};
    auto entry = reinterpret_cast<AppModuleEntry>(library.resolve(kAppModuleEntrySymbol));
    if (!entry)
        return {nullptr, library.errorString()};
    return {entry, {}};
}

} // namespace orvat
