#pragma once

#include "app/models/chat_group/chat_group_summary.h"
#include "app/viewmodels/mine_collection/paged_collection_state.h"

namespace orvat {

// Where a group list gets its pages and keeps its first page between runs;
// the key is the group id (filled in when left empty).
using ChatGroupCollectionSources = PagedCollectionSources<ChatGroupSummary>;
using ChatGroupReloadOptions = PagedCollectionReload;

// One list of groups: the collection list over chat group summaries, a failed
// next page only said (automatic paging goes on).
class ChatGroupCollectionState : public PagedCollectionState<ChatGroupSummary>
{
public:
    explicit ChatGroupCollectionState(ChatGroupCollectionSources sources,
                                      QObject *parent = nullptr);

    // Drops every loaded group with that id.
    void remove(qint64 groupId);
    QList<ChatGroupSummary> visibleItems() const;
};

} // namespace orvat
