/*
 * Lets the diagnostics report read and clear the appearance read failures. Both closures share one
 * AppearanceReadDiagnostics object and keep it alive, so a clear empties the same record that the
 * summary reads.
 */
#include "appearance_wiring.h"

#include "app/core/diagnostics/appearance_diagnostics_source.h"
#include "app/stores/appearance/appearance_read_diagnostics.h"

namespace orvat {

namespace {
AppearanceDiagnosticsSource appearanceReadSource(Ref &ref)
{
    const std::shared_ptr<AppearanceReadDiagnostics> diagnostics =
        ref.watch(appearanceReadDiagnosticsProvider);
    return AppearanceDiagnosticsSource{[diagnostics] { return diagnostics->summary(); },
                                       [diagnostics] { diagnostics->clear(); }};
}
} // namespace

std::vector<Override> appearanceWiring()
{
    return {appearanceDiagnosticsProvider.overrideWith(&appearanceReadSource)};
}

} // namespace orvat
