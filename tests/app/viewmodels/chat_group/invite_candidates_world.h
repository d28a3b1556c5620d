/*
 * Gives tests a fixture whose container hands out real friend and group repositories that talk to
 * a scripted service, and builders for the JSON that service answers with.
 */
#pragma once

#include "app/api/chat_group/network_chat_group_repository.h"
#include "app/api/media/image_upload_repository.h"
#include "framework/state/provider_container.h"
#include "tests/app/api/friend/friend_test_world.h"
#include "tests/support/event_drain.h"
#include "tests/support/wait_until.h"

#include <memory>

namespace orvat::test {

// The group and friend repositories of account 7 against one loopback
// service, in a container as the invite and create pages see them.
class InviteCandidatesTest : public FriendRestTest
{
protected:
    // The container is given the two repositories, so they have to be declared, and thus built,
    // before it. The casts are needed because the providers deal in the interface types.
    InviteCandidatesTest()
        : friends(makeRepository(cache))
        , groups(std::make_shared<NetworkChatGroupRepository>(
              client, std::make_shared<NetworkImageUploadRepository>(*client)))
        , container(std::vector<Override>{
              friendRepositoryProvider.overrideWithValue(
                  std::static_pointer_cast<FriendRepository>(friends)),
              chatGroupRepositoryProvider.overrideWithValue(
                  std::static_pointer_cast<ChatGroupRepository>(groups)),
          })
    {}

    // FullyDecoded turns percent codes back into characters, so tests can compare with plain text.
    static QString queryOf(const RecordedRequest &request, const char *key)
    {
        return request.query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    }
    bool waitFor(const std::function<bool()> &done) { return waitUntil(done); }

    std::shared_ptr<NetworkFriendRepository> friends;
    std::shared_ptr<NetworkChatGroupRepository> groups;
    ProviderContainer container;
};

// `ids` as friend records named "好友<id>".
inline Json friendsJson(std::initializer_list<qint64> ids)
{
    Json items = Json::array();
    for (qint64 id : ids)
        items.push_back({{"friend_user_id", id}, {"nickname", "好友" + std::to_string(id)}});
    return items;
}

// With `next` left out the cursor is null, which suits a last page; pass one together with hasMore
// = true.
inline Json pageJson(Json items, bool hasMore, Json next = nullptr)
{
    return {{"items", std::move(items)}, {"has_more", hasMore}, {"next_cursor", std::move(next)}};
}

} // namespace orvat::test
