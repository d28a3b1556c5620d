/*
 * Builds a LegalRuntime, not yet loaded, from the preferences, clock, asset reader and logger
 * supplied by their providers.
 */
#include "legal_runtime_provider.h"

#include "app/core/platform/platform_providers.h"

namespace orvat {

std::shared_ptr<LegalRuntime> makeLegalRuntime(Ref &ref)
{
    return LegalRuntime::create(ref.read(preferencesProvider), ref.read(clockProvider),
                                ref.read(legalAssetReaderProvider), ref.read(loggerProvider));
}

} // namespace orvat
