/*
 * Supplies a chats source whose list counts as loaded and stays empty, and whose tasks finish
 * without waiting.
 */
#include "messages_chats_source.h"

namespace orvat {

QCoro::Task<> MessagesChatsSource::synchronizeGroupMemberships()
{
    co_return;
}

MessagesChatsState EmptyMessagesChatsSource::state() const
{
    MessagesChatsState state;
    // A default state has hasData false, which would read as not loaded yet.
    state.hasData = true;
    return state;
}

QCoro::Task<> EmptyMessagesChatsSource::refresh()
{
    co_return;
}

QCoro::Task<> EmptyMessagesChatsSource::removeFromList(ImConversationKey)
{
    co_return;
}

std::shared_ptr<MessagesChatsSource> makeEmptyMessagesChatsSource(Ref &)
{
    return std::make_shared<EmptyMessagesChatsSource>();
}

} // namespace orvat
