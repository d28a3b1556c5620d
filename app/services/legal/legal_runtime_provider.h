#pragma once

#include "framework/state/provider.h"
#include "legal_runtime.h"

namespace orvat {

// Where the runtime reads the shipped release; tests substitute tampered bytes.
inline const Provider<LegalAssetReader> legalAssetReaderProvider([](Ref &) {
    return LegalAssetReader(readApplicationAsset);
});

// The one legal runtime of the process, over the shared preferences and clock.
std::shared_ptr<LegalRuntime> makeLegalRuntime(Ref &ref);
inline const Provider<std::shared_ptr<LegalRuntime>> legalRuntimeProvider(makeLegalRuntime);

} // namespace orvat
