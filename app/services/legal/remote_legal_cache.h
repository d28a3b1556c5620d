#pragma once

#include "app/models/legal/remote_legal_update.h"
#include "framework/json/json.h"

#include <QString>
#include <optional>

// Reading the parts of a remote legal cache: its entries and consent events.
namespace orvat::RemoteLegalCache {

// The member `key` of `object` when it is a string.
std::optional<QString> text(const OrderedJson &object, const char *key);
// True when `object` has `key` set to the boolean true.
bool isTrue(const OrderedJson &object, const char *key);

// Fails with "Legal document integrity failure" unless `texts` holds, for
// every document of `update`, a text whose UTF-8 bytes have its digest.
void verifyTexts(const RemoteLegalUpdate &update, const OrderedJson *texts);

// The "_events" array of `cache` (a copy), or an empty array.
OrderedJson events(const OrderedJson &cache);
// The valid consent events of a cache that may be damaged.
OrderedJson validEvents(const OrderedJson &cache, const QString &environment);

} // namespace orvat::RemoteLegalCache
