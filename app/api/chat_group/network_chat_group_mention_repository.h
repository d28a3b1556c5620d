/*
 * Declares the network-backed source of mention candidates, which turns a group, a cursor and a
 * keyword into one page of members.
 */
#pragma once

#include "app/api/client/network_client.h"
#include "chat_group_mention_repository.h"

namespace orvat {

// GET "/chat-groups/{id}/mention-candidates" with keyword, cursor and limit=20.
class NetworkChatGroupMentionRepository final : public ChatGroupMentionRepository
{
public:
    explicit NetworkChatGroupMentionRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<CursorPage<ChatGroupMember>>
    fetchCandidates(qint64 groupId, std::optional<QString> cursor,
                    std::optional<QString> keyword) override;

private:
    // Copied into each request's coroutine, which therefore keeps the client alive by itself.
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
