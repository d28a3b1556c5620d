/*
 * Stands up the friend pages against a fake REST server: the constructor registers standing
 * replies, builds a container with two routes, and then opens the requested location. Friendship
 * synchronisation is replaced by a coroutine that adds one to relationshipSyncs, which tests read
 * afterwards. The free functions build the JSON records that tests hand to the server as list
 * items and replies.
 */
#include "friend_screen.h"

#include "app/pages/friend/add_friend_page.h"
#include "app/pages/friend/new_friends_page.h"
#include "app/services/im/conversations/im_conversations_providers.h"

namespace orvat::test {

namespace {

// Reports success without doing any work. Being a plain function and not a coroutine lambda, it
// has the pointer copied into its own coroutine frame and does not depend on the life of a
// closure.
QCoro::Task<FriendRelationshipSyncResult> countedSync(int *count)
{
    ++*count;
    co_return FriendRelationshipSyncResult{true};
}

} // namespace

FriendScreen::FriendScreen(QString location, std::function<void(FriendScreen &)> prepare,
                           QSize size)
{
    server.on("GET", QStringLiteral("/api/v1/message-center/summary"),
              FakeReply::envelope({{"system_message_unread_count", 0},
                                   {"announcement_unread_count", 0},
                                   {"incoming_friend_request_count", 0},
                                   {"group_notification_count", 0}}));
    server.on("GET", QStringLiteral("/api/v1/friend_recommendations"),
              FakeReply::envelope(pageOf(nlohmann::json::array())));
    // The override keeps this pointer into the screen, so the counter has to stay at one address
    // for as long as the container can call it.
    int *syncs = &relationshipSyncs;
    build(
        {friendRelationshipSynchronizeProvider.overrideWithValue(FriendRelationshipSynchronize(
            [syncs](LocalTermination) { return countedSync(syncs); }))},
        [](ProviderContainer &c) {
            return std::vector<RouteEntry>{
                Route{.path = QStringLiteral("/friends/add"),
                      .builder =
                          [&c](const RouteState &state) {
                              return new AddFriendPage(
                                  c, state.queryParameter(QStringLiteral("keyword"))
                                         .value_or(QString()));
                          }},
                Route{.path = QStringLiteral("/friends/requests"),
                      .builder =
                          [&c](const RouteState &state) {
                              return new NewFriendsPage(c, state.queryParameter(QStringLiteral(
                                                               "tab")) == QStringLiteral("outgoing")
                                                               ? FriendRequestDirection::outgoing
                                                               : FriendRequestDirection::incoming);
                          }},
            };
        },
        size);
    open(location, [&] {
        // Calling an empty std::function throws, and the default argument is one, so prepare is
        // tested first.
        if (prepare)
            prepare(*this);
    });
}

nlohmann::json candidateJson(qint64 id, const std::string &nickname, const std::string &state,
                             std::optional<qint64> pendingRequestId)
{
    nlohmann::json out = {{"id", id},
                          {"nickname", nickname},
                          {"sorv_handle", "sv" + std::to_string(id)},
                          {"relationship_state", state}};
    // Without an id the key is left out altogether, not sent as null. candidateJson(7, ...) with
    // no request id yields the handle sv7 and no pending_request_id.
    if (pendingRequestId)
        out["pending_request_id"] = *pendingRequestId;
    return out;
}

nlohmann::json requestJson(qint64 id, qint64 requester, qint64 receiver,
                           const std::string &nickname, const std::string &status,
                           const std::string &message)
{
    return {{"id", id},
            {"requester_user_id", requester},
            {"receiver_user_id", receiver},
            {"counterpart_nickname", nickname},
            {"request_message", message},
            {"status", status}};
}

// Builds a final page: has_more is false and the cursor null, so a list has nothing further to ask
// for.
nlohmann::json pageOf(nlohmann::json items)
{
    return {{"items", std::move(items)}, {"has_more", false}, {"next_cursor", nullptr}};
}

} // namespace orvat::test
