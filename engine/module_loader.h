#pragma once

#include "app_module_entry.h"

#include <QString>

namespace orvat {

// Finds the application module next to the executable and resolves its entry.
// The library stays loaded for the life of the process.
class ModuleLoader
{
public:
    struct Result
    {
        AppModuleEntry entry = nullptr;
        QString error;
        explicit operator bool() const { return entry != nullptr; }
        AppModuleEntry operator*() const { return entry; }
    };

    static Result load(const QString &directory);
};

} // namespace orvat
