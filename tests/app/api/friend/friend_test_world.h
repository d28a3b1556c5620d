#pragma once

#include "app/api/friend/friend_list_cache_store.h"
#include "app/api/friend/network_friend_repository.h"
#include "framework/crypto/base64.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/test_engine.h"

namespace orvat::test {

// An access token whose payload names the account `sub`.
inline QString friendTokenFor(qint64 account)
{
    return QStringLiteral("h.") +
           Base64::encodeUrl(QStringLiteral(R"({"sub":"%1"})").arg(account).toUtf8()) +
           QStringLiteral(".s");
}

// A friend page as the service sends it: `count` friends from `first`.
inline Json friendPage(int first, int count, bool hasMore = false, Json next = nullptr)
{
    Json items = Json::array();
    for (int id = first; id < first + count; ++id)
        items.push_back({{"friend_user_id", id}, {"im_user_id", "u" + std::to_string(id)}});
    return {{"items", items}, {"has_more", hasMore}, {"next_cursor", next}};
}

// A friend repository signed in as account 7 against a loopback server, with
// the friend-list cache in the test engine's preferences. The test moves the
// token and the scope as a session would.
class FriendRestTest : public ImRestTest
{
protected:
    FriendRestTest() { session.tokens = signedInTokens(7); }

    static AuthTokenSnapshot signedInTokens(qint64 account)
    {
        return AuthTokenSnapshot{friendTokenFor(account), QStringLiteral("refresh"),
                                 QStringLiteral("entry_home"), QString::number(account)};
    }

    std::shared_ptr<NetworkFriendRepository>
    makeRepository(std::shared_ptr<FriendListCacheStore> store)
    {
        NetworkFriendRepository::Parts parts;
        parts.client = client;
        parts.cache = std::move(store);
        parts.token = [this]() -> std::optional<QString> {
            return session.tokens ? std::optional<QString>(session.tokens->accessToken)
                                  : std::nullopt;
        };
        parts.scope = [this] { return scope; };
        return std::make_shared<NetworkFriendRepository>(std::move(parts));
    }

    TestEngine engine;
    Preferences preferences{engine.messenger()};
    std::shared_ptr<SharedPreferencesFriendListCacheStore> cache =
        std::make_shared<SharedPreferencesFriendListCacheStore>(preferences, clock);
    std::optional<SessionIdentity> scope = SessionIdentity{1, QStringLiteral("7")};
};

} // namespace orvat::test
