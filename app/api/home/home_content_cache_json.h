#pragma once

#include "app/models/home/home_content.h"
#include "framework/json/json.h"

namespace orvat {

// The home cache's own JSON form of a content: members in a fixed order, every
// value as the record holds it (no defaults, no fallback images).
OrderedJson homeContentToCacheJson(const HomeContent &content);

// Reads that form back. Looser than the service's decoding in its flags
// ("1" and "true" count) and `verified`, which reads true unless stored false;
// categories without a key are dropped, nothing is added.
HomeContent homeContentFromCacheJson(const Json &content);

} // namespace orvat
