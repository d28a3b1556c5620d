#pragma once

#include "app/api/client/network_client.h"
#include "app/models/chat_group/chat_group_detail.h"
#include "framework/json/json.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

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

// PUT of one of a group's switches: {`field`: enabled} with the group version
// in "If-Match"; answers the updated group.
QCoro::Task<ChatGroupDetail> putGroupSwitch(std::shared_ptr<NetworkClient> client, QString path,
                                            QString field, bool enabled, qint64 groupVersion);

} // namespace orvat::chatgroupwire
