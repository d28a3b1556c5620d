/*
 * Decodes the friend records from JSON and checks their defaults, their tolerance for wrong types
 * and the values derived from them. The number rules differ by field: some ids refuse each float,
 * while others cut the fraction off. Most bad values fall back quietly, but a conversation remark
 * that is not text throws. The copy and output helpers are checked on records built in the same
 * way.
 */
#include "app/core/errors/format_exception.h"
#include "app/models/friend/friend_candidate.h"
#include "app/models/friend/friend_conversation_preference.h"
#include "app/models/friend/friend_request_summary.h"
#include "app/models/friend/friend_summary.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Strict means an integer or its text, with outer blanks allowed. 5.0 is refused for being a
// float, and true does not count as 1. A refused id reads as 0 and raises no exception.
TEST(FriendSummary, ReadsTheFriendUserIdAsAStrictNumber)
{
    struct Case
    {
        const char *what;
        Json id;
        qint64 read;
    };
    for (const Case &c :
         {Case{"integer", 12, 12}, Case{"text", "12", 12}, Case{"x", "x", 0}, Case{"5.0", 5.0, 0},
          Case{"null", nullptr, 0}, Case{"true", true, 0}, Case{"blanks around", " 12 ", 12}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FriendSummary::fromJson({{"friend_user_id", c.id}}).friendUserId, c.read);
    }
}

TEST(FriendSummary, TextsFallBackAndThePlatformIdPrefersTheHandle)
{
    // An empty object must decode: the nickname gets a visible default, while the optional creator
    // id stays empty and does not become 0.
    const FriendSummary bare = FriendSummary::fromJson(Json::object());
    EXPECT_EQ(bare.nickname, QStringLiteral("Sorv 用户"));
    EXPECT_EQ(bare.imUserId, QString());
    EXPECT_FALSE(bare.creatorId);

    // The handle comes from "sorv_id" here because "sorv_handle" is absent, and it keeps its
    // blanks; platformId() trims them. The creator id follows the looser number rule, so 3.9
    // becomes 3 where the friend user id would read 0.
    const FriendSummary full = FriendSummary::fromJson({{"friend_user_id", 7},
                                                        {"nickname", 88},
                                                        {"avatar_url", "a"},
                                                        {"im_user_id", "u7"},
                                                        {"nickname_sort_key", "q"},
                                                        {"sorv_id", " S7 "},
                                                        {"public_user_code", "P7"},
                                                        {"creator_id", 3.9},
                                                        {"bio", "kept nowhere"}});
    EXPECT_EQ(full.nickname, QStringLiteral("88"));
    EXPECT_EQ(full.handle, QStringLiteral(" S7 "));
    EXPECT_EQ(full.platformId(), QStringLiteral("S7"));
    EXPECT_EQ(full.creatorId, 3);

    struct Case
    {
        Json data;
        QString platformId;
    };
    // The order is "sorv_handle", "sorv_id", then "public_user_code". A null moves on to the next
    // key, and a handle of blanks alone is passed over for the public code, which is trimmed as
    // well.
    for (const Case &c : {
             Case{{{"sorv_handle", "h"}, {"sorv_id", "i"}, {"public_user_code", "p"}},
                  QStringLiteral("h")},
             Case{{{"sorv_handle", nullptr}, {"sorv_id", "i"}}, QStringLiteral("i")},
             Case{{{"sorv_handle", "  "}, {"public_user_code", " p "}}, QStringLiteral("p")},
         }) {
        SCOPED_TRACE(c.data.dump());
        EXPECT_EQ(FriendSummary::fromJson(c.data).platformId(), c.platformId);
    }
}

TEST(FriendRequestSummary, DecodesWithDefaults)
{
    // Without a status the request counts as pending, so a reply that lacks the field still shows
    // up as open.
    const auto bare = FriendRequestSummary::fromJson(Json::object());
    EXPECT_TRUE(bare.isPending());
    EXPECT_EQ(bare.counterpartNickname, QStringLiteral("Sorv 用户"));
    const auto accepted = FriendRequestSummary::fromJson(
        {{"id", "5"}, {"requester_user_id", 1}, {"receiver_user_id", 2.0}, {"status", "accepted"}});
    EXPECT_EQ(accepted.id, 5);
    EXPECT_EQ(accepted.receiverUserId, 0) << "strict numbers refuse fractions";
    EXPECT_FALSE(accepted.isPending());
}

// The flag is read more generously here than by the feed's readBool: the text "true" counts as
// well as "1". A missing state is filled in from the flag, but a given state is kept as it is and
// does not correct the flag, so the two can disagree.
TEST(FriendCandidate, RelationshipStateFallsBackOnTheFriendFlag)
{
    struct Case
    {
        const char *what;
        Json data;
        bool isFriend;
        QString state;
    };
    for (const Case &c : {
             Case{"is_friend \"1\"", {{"is_friend", "1"}}, true, QStringLiteral("friend")},
             Case{"is_friend \"true\"", {{"is_friend", "true"}}, true, QStringLiteral("friend")},
             Case{"is_friend 1", {{"is_friend", 1}}, true, QStringLiteral("friend")},
             Case{"is_friend \"yes\"", {{"is_friend", "yes"}}, false, QStringLiteral("none")},
             Case{"neither", Json::object(), false, QStringLiteral("none")},
             Case{"state wins",
                  {{"is_friend", true}, {"relationship_state", "incoming_pending"}},
                  true,
                  QStringLiteral("incoming_pending")},
         }) {
        SCOPED_TRACE(c.what);
        const auto candidate = FriendCandidate::fromJson(c.data);
        EXPECT_EQ(candidate.isFriend, c.isFriend);
        EXPECT_EQ(candidate.relationshipState, c.state);
    }
}

TEST(FriendCandidate, ReadsOptionalFieldsAndCopiesWithANewState)
{
    // Each optional field fails by itself: 4.7 is cut to 4, and a date that cannot be parsed gives
    // none without harming the rest.
    const auto candidate = FriendCandidate::fromJson({{"id", "9"},
                                                      {"pending_request_id", 4.7},
                                                      {"pending_expires_at", "soon"},
                                                      {"client_ref", nullptr},
                                                      {"relationship_state", "outgoing_pending"}});
    EXPECT_EQ(candidate.id, 9);
    EXPECT_EQ(candidate.pendingRequestId, 4);
    EXPECT_FALSE(candidate.pendingExpiresAt);
    EXPECT_FALSE(candidate.clientRef);
    // An empty text is still a value here. The optional has to be filled for this to hold, as an
    // empty optional never equals a string.
    EXPECT_EQ(FriendCandidate::fromJson({{"client_ref", ""}}).clientRef, QString());

    // copyWith leaves the source alone and returns a new record. Moving to "friend" also raises
    // the flag, which the source did not have.
    const FriendCandidate befriended = candidate.copyWith(QStringLiteral("friend"));
    EXPECT_TRUE(befriended.isFriend);
    EXPECT_EQ(befriended.relationshipState, QStringLiteral("friend"));
    EXPECT_EQ(befriended.copyWith(QStringLiteral("none")).isFriend, true)
        << "leaving the friend state keeps the flag";
    EXPECT_EQ(FriendContactPhone({QStringLiteral("r1"), QStringLiteral("+8613800000001")}).toJson(),
              Json({{"client_ref", "r1"}, {"phone", "+8613800000001"}}));
}

// A pinning time outweighs an explicit false in "pinned", so the two fields need not agree in the
// input.
TEST(FriendConversationPreference, PinnedAtPinsAndARemarkMustBeText)
{
    const auto pinned =
        FriendConversationPreference::fromJson({{"pinned", false},
                                                {"pinned_at", "2025-01-01T00:00:00Z"},
                                                {"mute_notifications", "true"},
                                                {"version", "6"}});
    EXPECT_TRUE(pinned.pinned);
    EXPECT_TRUE(pinned.muteNotifications);
    EXPECT_EQ(pinned.version, 6);
    // A number is not turned into text here, unlike the nickname 88 above, so the caller has to be
    // ready for the exception. Null is allowed and means no remark.
    EXPECT_THROW(FriendConversationPreference::fromJson({{"conversation_remark", 5}}),
                 FormatException);
    EXPECT_EQ(FriendConversationPreference::fromJson({{"conversation_remark", nullptr}})
                  .conversationRemark,
              std::nullopt);
}

} // namespace
