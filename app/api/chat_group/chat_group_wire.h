#pragma once

#include "app/api/client/network_client.h"
#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat::chatgroupwire {

// What the group operations share on the wire.

// Sends "Idempotency-Key": the caller's key of the action.
void setIdempotencyKey(RequestArgs &args, const QString &key);
// Sends "If-Match": the version as decimal digits between double quotes.
void setIfMatch(RequestArgs &args, qint64 version);
// Adds the trimmed text under `name` when something is left.
void addTrimmed(Json &query, const char *name, const std::optional<QString> &value);
// The trimmed text when something is left.
std::optional<QString> nonBlank(const std::optional<QString> &value);

// The envelope's data, which must be an object, as it is.
Json dataObject(const Json &data);
// Accepts any data: only the envelope's success counts.
bool ignoreData(const Json &data);

} // namespace orvat::chatgroupwire
