/*
 * Builds the service's preference replies and a signed-in provider setup for tests that need
 * friend remarks. The JSON helpers shape what the loopback server answers, and overrides() points
 * the preference repository at the client of the REST fixture, so remarks travel through the real
 * network repository.
 */
#pragma once

#include "app/api/im/im_repository_providers.h"
#include "app/api/im/network_conversation_preference_repository.h"
#include "app/session/session_store.h"
#include "tests/app/api/im/rest_fixture.h"

namespace orvat::test {

// One private-chat preference as the service lists it.
inline Json remarkItem(int friendUserId, const char *remark, int version,
                       const char *imUserId = nullptr)
{
    const std::string id = std::to_string(friendUserId);
    // With no imUserId the id is derived, so 7 gives "u7"; passing " " gives a blank one instead.
    // A null remark becomes JSON null, which differs from an empty text.
    return {{"friend_user_id", id},
            {"im_user_id", imUserId ? Json(imUserId) : Json("u" + id)},
            {"mute_notifications", false},
            {"pinned", false},
            {"conversation_remark", remark ? Json(remark) : Json()},
            {"version", version},
            {"has_preference", true},
            {"conversation_type", "c2c"}};
}

inline Json remarkPage(Json items)
{
    return {{"items", std::move(items)}, {"has_more", false}};
}

// A signed-in account 42 whose conversation preferences come from a
// loopback server.
class FriendRemarksTest : public ImRestTest
{
protected:
    const QString kPreferences = QStringLiteral("/api/v1/me/conversation-preferences");

    // The caller's own overrides stay in front, and the session and repository overrides are
    // appended behind them.
    std::vector<Override> overrides(std::vector<Override> extra = {})
    {
        extra.push_back(initialAuthTokensProvider.overrideWithValue(
            AuthTokenSnapshot{QStringLiteral("a"), QStringLiteral("r"),
                              QStringLiteral("entry_home"), QStringLiteral("42")}));
        extra.push_back(conversationPreferenceRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<ConversationPreferenceRepository>(
                std::make_shared<NetworkConversationPreferenceRepository>(client))));
        return extra;
    }
};

} // namespace orvat::test
