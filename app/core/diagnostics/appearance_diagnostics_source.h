#pragma once

#include "framework/state/provider.h"

#include <QString>
#include <functional>

namespace orvat {

// What the report and the recorder reset see of the profile-appearance reads.
// The appearance area overrides it with its own recorder; until then there
// are no such reads, so nothing was recorded and nothing needs clearing.
struct AppearanceDiagnosticsSource
{
    std::function<QString()> summary;
    std::function<void()> clear;
};

AppearanceDiagnosticsSource noAppearanceDiagnostics(Ref &ref);
inline const Provider<AppearanceDiagnosticsSource>
    appearanceDiagnosticsProvider(noAppearanceDiagnostics);

} // namespace orvat
