/*
 * Binds the read-members dialog's callbacks to an IM client: paging goes straight to the client,
 * while a counts refresh is a coroutine that queries one receipt and applies it to the read state.
 * The callbacks share ownership of the client, but hold the state through a guarded pointer.
 */
#include "group_read_members_source.h"

#include "app/services/chat_read/group_read_state.h"

namespace orvat {

namespace {

QCoro::Task<> refreshCounts(std::shared_ptr<ImGroupReadReceiptClient> client, QString messageId,
                            QPointer<GroupReadState> state, std::function<bool()> isActive)
{
    if (!state || (isActive && !isActive()))
        co_return;
    QStringList ids;
    ids.append(messageId);
    const QList<ImGroupReadReceipt> receipts = co_await client->loadGroupReadReceipts(ids);
    // The co_await may outlast the page, so the guarded state and isActive are both checked again
    // before anything is applied.
    if (!state || (isActive && !isActive()))
        co_return;
    // The state takes only its own group's receipts.
    for (const ImGroupReadReceipt &receipt : receipts) {
        if (receipt.providerMessageId == messageId)
            state->apply(receipt);
    }
}

} // namespace

GroupReadMembersSource imGroupReadMembersSource(std::shared_ptr<ImGroupReadReceiptClient> client,
                                                ImMessagePtr message, GroupReadState *state,
                                                std::function<bool()> isActive)
{
    GroupReadMembersSource source;
    source.loadPage = [client, message](GroupReadList list, QString cursor) {
        return client->loadGroupReadMembers(message, std::move(cursor),
                                            list == GroupReadList::read);
    };
    const QPointer<GroupReadState> guarded(state);
    const QString messageId = message ? message->providerMessageId : QString();
    source.refreshCounts = [client, messageId, guarded, isActive] {
        return refreshCounts(client, messageId, guarded, isActive);
    };
    // Moved last, because the refreshCounts lambda above needs its own copy first.
    source.isActive = std::move(isActive);
    return source;
}

} // namespace orvat
