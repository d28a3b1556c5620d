#pragma once

#include "app/api/client/network_client.h"
#include "conversation_preference_repository.h"

#include <memory>

namespace orvat {

class NetworkConversationPreferenceRepository final : public ConversationPreferenceRepository
{
public:
    static constexpr int PageLimit = 100;

    explicit NetworkConversationPreferenceRepository(std::shared_ptr<NetworkClient> client);

    // GET "/me/conversation-preferences" with `conversation_type`, `cursor`
    // (when given) and `limit` 100. Ids must rise strictly from the cursor on
    // (compared as integers of any length) and the next cursor must be the
    // last id exactly when more pages follow.
    QCoro::Task<CursorPage<ConversationPreferenceSnapshot>>
    fetch(std::optional<QString> cursor, ConversationPreferenceType type) override;

    // The decoder of one page's `data`; throws FormatException.
    static CursorPage<ConversationPreferenceSnapshot>
    decodePage(const nlohmann::json &data, const std::optional<QString> &cursor,
               ConversationPreferenceType type);

private:
    static QCoro::Task<CursorPage<ConversationPreferenceSnapshot>>
    request(std::shared_ptr<NetworkClient> client, std::optional<QString> cursor,
            ConversationPreferenceType type);

    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
