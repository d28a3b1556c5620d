#pragma once

#include "framework/json/json.h"

#include <QString>

namespace orvat {

// The preference that remembers a consent upload of one account:
// "legal_uploaded_" + environment + "_" + user id + "_" + event id + "_" + scope,
// with the environment and event id of the proof that was sent and scope
// "base" for the basic consent.
QString legalUploadMarkerKey(const OrderedJson &proof, const QString &userId, const QString &scope);

} // namespace orvat
