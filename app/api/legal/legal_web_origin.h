#pragma once

#include "framework/state/provider.h"

#include <QString>

namespace orvat {

// The public web site that serves released legal documents at
// "/legal/releases/<revision>.html"; a build-time value, overridden in tests.
QString defaultLegalWebOrigin();
inline const Provider<QString> legalWebOriginProvider([](Ref &) {
    return defaultLegalWebOrigin();
});

// The address of the released document of `revision` on `origin`.
QString legalReleaseDocumentUrl(const QString &origin, const QString &revision);

} // namespace orvat
