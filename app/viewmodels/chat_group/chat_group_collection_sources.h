#pragma once

#include "app/session/session_state.h"
#include "chat_group_collection_rules.h"
#include "chat_group_collection_state.h"

namespace orvat {

class ProviderContainer;

// How many further pages a list of active groups asks for while a page
// keeps none of its groups.
inline constexpr int kActiveGroupExtraRequests = 8;

// A page of the viewer's active groups (all, or only those managed): groups
// whose membership and group are both active. While a page keeps none and
// names a next cursor, up to kActiveGroupExtraRequests more pages are read.
// Unless the session moved on or is ending meanwhile, the membership-refresh
// markers of the groups kept are dropped, each only if it is still the one
// seen at the start (a newer one stays).
QCoro::Task<CursorPage<ChatGroupSummary>>
fetchActiveChatGroups(ProviderContainer *container, std::optional<QString> cursor, bool managed);

// The pages and the saved first page of one list, for the session `identity`
// it is built for. The saved page is read and written only while that
// session is signed in and not ending.
ChatGroupCollectionSources makeChatGroupCollectionSources(ProviderContainer &container,
                                                          ChatGroupCollectionMode mode,
                                                          SessionIdentity identity);

} // namespace orvat
