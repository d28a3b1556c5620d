/*
 * Exercises the stored draft of a group being created: how changes are applied, how it survives
 * being written and read back, how damaged or older JSON is read, and when it expires. The drafts
 * pass through real JSON text instead of being compared in memory only. Much of the file guards
 * one piece of state, the created group id together with the flag telling whether creation was
 * started in the client SDK, because the two have to be read as a pair.
 */
#include "app/core/errors/format_exception.h"
#include "app/models/chat_group/chat_group_creation_draft.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// A fixed UTC instant keeps the expiry checks independent of the machine's clock and time zone.
const QDateTime kNow = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);

ChatGroupInvitee managed(qint64 user, qint64 group)
{
    return ChatGroupInvitee{user, ChatGroupInvitationSourceType::managedGroup, group};
}

// Takes text so that a case can hold exactly what storage might contain, including JSON that is
// valid but not an object.
ChatGroupCreationDraft decoded(const char *text)
{
    return ChatGroupCreationDraft::fromJson(parseJson(QByteArray(text)));
}

} // namespace

TEST(ChatGroupCreationDraft, SurvivesItsStoredFormWithEveryField)
{
    ChatGroupCreationDraft draft = ChatGroupCreationDraft::empty(42, kNow);
    ChatGroupCreationDraftChange change;
    // Holds a repeated user 7 and an invalid user 0; applying the change reduces the four entries
    // to 7 and 9.
    change.selectedInvitees = {ChatGroupInvitee::fromFriend(7), managed(9, 3),
                               ChatGroupInvitee::fromFriend(7), ChatGroupInvitee{0}};
    change.avatarAssetId = QStringLiteral("asset-1");
    change.avatarUrl = QStringLiteral("https://img/1.png");
    change.idempotencyKey = QStringLiteral("key-1");
    change.idempotencyPayloadSignature = QStringLiteral("sig");
    change.createdGroupId = 88;
    // Set to false explicitly, as a stored group without the flag is read back as true and the
    // round trip would not compare equal.
    change.clientCreateSdkInvoked = false;
    draft = changedDraft(draft, change, kNow.addSecs(5));

    EXPECT_EQ(draft.selectedUserIds(), (QList<qint64>{7, 9})) << "normalised, first seen first";
    // Goes all the way to bytes and back, so the writer and the reader have to agree on each key.
    const ChatGroupCreationDraft back =
        ChatGroupCreationDraft::fromJson(parseJson(toJsonBytes(draft.toJson())));
    EXPECT_EQ(back, draft);
    EXPECT_EQ(back.updatedAt, kNow.addSecs(5));
    // The plain id list is written along with the richer invitee list.
    EXPECT_EQ(draft.toJson()["selected_user_ids"], OrderedJson::array({7, 9}));

    // A draft without a group writes neither the group nor the flag.
    const OrderedJson plain = ChatGroupCreationDraft::empty(42, kNow).toJson();
    EXPECT_FALSE(plain.contains("created_group_id"));
    EXPECT_FALSE(plain.contains("client_create_sdk_invoked"));
    EXPECT_FALSE(plain.contains("idempotency_key"));
    EXPECT_EQ(plain["join_policy"], "open");
}

TEST(ChatGroupCreationDraft, ReadsStoredDraftsLenientlyAndNeverGuessesThatTheImSideWasUntouched)
{
    // `invoked` has three states: empty when there is no group, false when creation certainly did
    // not start, and true when it did or when that is unknown.
    struct Case
    {
        const char *what;
        const char *json;
        std::optional<qint64> group;
        std::optional<bool> invoked;
        bool mayHaveInvoked;
    };
    // A missing or unreadable flag beside a group must end as true, since false would claim that
    // nothing had been started. The text `"false"` is no boolean and so counts as unreadable,
    // while the text id `"5"` is accepted. Group id 0 counts as no group and takes its flag with
    // it.
    const Case cases[] = {
        {"no group, no flag", R"({"owner_user_id":1})", std::nullopt, std::nullopt, false},
        {"flag without group is dropped", R"({"client_create_sdk_invoked":false})", std::nullopt,
         std::nullopt, false},
        {"group without flag", R"({"created_group_id":5})", 5, true, true},
        {"group with a text flag",
         R"({"created_group_id":"5","client_create_sdk_invoked":"false"})", 5, true, true},
        {"group certainly not invoked",
         R"({"created_group_id":5,"client_create_sdk_invoked":false})", 5, false, false},
        {"group invoked", R"({"created_group_id":5,"client_create_sdk_invoked":true})", 5, true,
         true},
        {"non-positive group", R"({"created_group_id":0,"client_create_sdk_invoked":true})",
         std::nullopt, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ChatGroupCreationDraft draft = decoded(c.json);
        EXPECT_EQ(draft.createdGroupId, c.group);
        EXPECT_EQ(draft.clientCreateSdkInvoked, c.invoked);
        EXPECT_EQ(draft.mayHaveInvokedImCreation(), c.mayHaveInvoked);
    }

    // The ids `3, "4", 3, -1, "x"` reduce to 3 and 4. An unknown join policy becomes approval, not
    // the open policy that a new draft starts with. A blank asset id becomes empty, and the key
    // loses its surrounding blanks.
    const ChatGroupCreationDraft old = decoded(
        R"({"owner_user_id":"42","selected_user_ids":[3,"4",3,-1,"x"],"join_policy":"secret",
            "avatar_asset_id":"  ","idempotency_key":" k ","updated_at":"nonsense"})");
    EXPECT_EQ(old.ownerUserId, 42);
    EXPECT_EQ(old.selectedUserIds(), (QList<qint64>{3, 4}));
    // Plain ids carry no source, so they are read as friends.
    EXPECT_EQ(old.selectedInvitees.first(), ChatGroupInvitee::fromFriend(3));
    EXPECT_EQ(old.joinPolicy, ChatGroupJoinPolicy::approval);
    EXPECT_EQ(old.avatarAssetId, std::nullopt);
    EXPECT_EQ(old.idempotencyKey, QStringLiteral("k"));
    EXPECT_TRUE(old.isExpiredAt(kNow)) << "an unreadable time makes the draft expired";

    // The newer list wins over the ids written for older readers.
    EXPECT_EQ(decoded(R"({"selected_invitees":[{"user_id":8,"source_type":"managed_group",
                          "source_chat_group_id":2}],"selected_user_ids":[5]})")
                  .selectedInvitees,
              (QList<ChatGroupInvitee>{managed(8, 2)}));

    // Each text is valid JSON, so the exception comes from the shape of the value and not from a
    // syntax error.
    for (const char *notAnObject : {"[]", "3", "\"draft\"", "null"}) {
        SCOPED_TRACE(notAnObject);
        EXPECT_THROW(decoded(notAnObject), FormatException);
    }
}

TEST(ChatGroupCreationDraft, TheSignatureIsTheRequestBodyWhateverTheSelectionOrder)
{
    // `a` and `b` hold the same two invitees in opposite order; the signature lists user 4 before
    // user 9 for both.
    ChatGroupCreationDraft a = ChatGroupCreationDraft::empty(1, kNow);
    a.selectedInvitees = {ChatGroupInvitee::fromFriend(9), managed(4, 2)};
    a.avatarAssetId = QStringLiteral(" asset ");
    ChatGroupCreationDraft b = a;
    b.selectedInvitees = {managed(4, 2), ChatGroupInvitee::fromFriend(9)};
    EXPECT_EQ(a.payloadSignature(), b.payloadSignature());
    // Comparing the exact text pins the key order, the missing whitespace and the trimmed asset
    // id, any of which would change the signature of an unchanged request.
    EXPECT_EQ(
        a.payloadSignature(),
        QStringLiteral(R"({"avatar_asset_id":"asset","initial_invitees":[)"
                       R"({"user_id":4,"source_type":"managed_group","source_chat_group_id":2},)"
                       R"({"user_id":9,"source_type":"friend"}]})"));
    b.avatarAssetId = QStringLiteral("other");
    EXPECT_NE(a.payloadSignature(), b.payloadSignature());
    // A blank asset id is left out of the signature entirely instead of being written as an empty
    // string.
    b.avatarAssetId = QStringLiteral("  ");
    EXPECT_EQ(
        b.payloadSignature(),
        QStringLiteral(R"({"initial_invitees":[)"
                       R"({"user_id":4,"source_type":"managed_group","source_chat_group_id":2},)"
                       R"({"user_id":9,"source_type":"friend"}]})"));
}

TEST(ChatGroupCreationDraft, ExpiresAfterTwentyFourHoursAndEveryChangeRenewsIt)
{
    const ChatGroupCreationDraft draft = ChatGroupCreationDraft::empty(1, kNow);
    // The limit is inclusive: at exactly 24 hours the draft is still valid, and one millisecond
    // later it has expired.
    EXPECT_FALSE(draft.isExpiredAt(kNow.addSecs(24 * 3600)));
    EXPECT_TRUE(draft.isExpiredAt(kNow.addMSecs(24LL * 3600 * 1000 + 1)));
    // The change is empty, so only the new time can renew the draft. At the instant checked below
    // it is 23 hours and one millisecond old.
    const ChatGroupCreationDraft renewed =
        changedDraft(draft, ChatGroupCreationDraftChange{}, kNow.addSecs(3600));
    EXPECT_FALSE(renewed.isExpiredAt(kNow.addMSecs(24LL * 3600 * 1000 + 1)));

    ChatGroupCreationDraftChange clearing;
    // Each switch clears a pair: asset id and URL, key and signature, group id and SDK flag.
    // Clearing one half alone would leave a state that contradicts itself.
    clearing.clearAvatar = clearing.clearIdempotency = clearing.clearCreatedGroup = true;
    // A clear switch wins over a value given in the same change.
    clearing.avatarAssetId = QStringLiteral("ignored");
    ChatGroupCreationDraft full = draft;
    full.avatarAssetId = full.avatarUrl = full.idempotencyKey = QStringLiteral("x");
    full.idempotencyPayloadSignature = QStringLiteral("s");
    full.createdGroupId = 3;
    full.clientCreateSdkInvoked = true;
    const ChatGroupCreationDraft cleared = changedDraft(full, clearing, kNow);
    EXPECT_EQ(cleared.avatarAssetId, std::nullopt);
    EXPECT_EQ(cleared.avatarUrl, std::nullopt);
    EXPECT_EQ(cleared.idempotencyKey, std::nullopt);
    EXPECT_EQ(cleared.idempotencyPayloadSignature, std::nullopt);
    EXPECT_EQ(cleared.createdGroupId, std::nullopt);
    EXPECT_EQ(cleared.clientCreateSdkInvoked, std::nullopt);
}
