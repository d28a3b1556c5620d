#pragma once

#include "framework/json/json.h"
#include "framework/state/provider.h"

#include <functional>

namespace orvat {

// The consent object of an optional purpose the user has just confirmed, with
// `eventId` as its event id. The legal runtime, a layer up, makes it; the
// module root puts it here. Without that every call fails with
// LegalStateError, so nothing legal-bound is sent without a proof.
using PurposeProofSource =
    std::function<OrderedJson(const QString &purpose, const QString &eventId)>;

PurposeProofSource missingPurposeProofSource(Ref &ref);
inline const Provider<PurposeProofSource> purposeProofSourceProvider(missingPurposeProofSource);

} // namespace orvat
