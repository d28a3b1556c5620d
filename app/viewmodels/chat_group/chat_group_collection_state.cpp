/*
 * Adapts the generic paged list to chat groups, supplying the decimal group id as key when the
 * sources bring none and copying visible entries out by value.
 */
#include "chat_group_collection_state.h"

namespace orvat {

namespace {

ChatGroupCollectionSources keyedById(ChatGroupCollectionSources sources)
{
    if (!sources.key)
        sources.key = [](const ChatGroupSummary &group) { return QString::number(group.id); };
    return sources;
}

} // namespace

ChatGroupCollectionState::ChatGroupCollectionState(ChatGroupCollectionSources sources,
                                                   QObject *parent)
    : PagedCollectionState<ChatGroupSummary>(keyedById(std::move(sources)),
                                             PagedCollectionPaging::Flowing, parent)
{}

void ChatGroupCollectionState::remove(qint64 groupId)
{
    // The text must match the key's form, so sources with a key of their own need the decimal id
    // too.
    PagedCollectionState<ChatGroupSummary>::remove(QString::number(groupId));
}

QList<ChatGroupSummary> ChatGroupCollectionState::visibleItems() const
{
    QList<ChatGroupSummary> shown;
    for (const auto &group : PagedCollectionState<ChatGroupSummary>::visibleItems())
        shown.append(*group);
    return shown;
}

} // namespace orvat
