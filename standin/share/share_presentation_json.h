#pragma once

#include "framework/json/json.h"
#include "shares.h"

namespace orvat::standin {

// What the audience of a share may see: a restricted share keeps its title
// and author only.
OrderedJson sharePresentationJson(const ShareRecord &share);
// {type, id}, the id as text.
OrderedJson shareTargetJson(const ShareRecord &share);

} // namespace orvat::standin
