// The account's creation draft: what a restart finds, and how the selection
// rules and the Idempotency-Key follow the choices.

#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/services/chat_group/chat_group_account_state.h"
#include "app/services/chat_group/chat_group_creation_draft_store.h"
#include "app/session/account_state_registry.h"
#include "engine/platform_log.h"
#include "framework/async/virtual_clock.h"
#include "framework/time/iso_date_time.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Status and capability are set together, so a single flag decides whether the account may create
// groups.
OVUser userOf(const QString &id, bool mayCreate)
{
    OVUser::Fields fields;
    fields.id = id;
    // Only a suspended account without the capability may not create groups.
    fields.status = mayCreate ? QStringLiteral("normal") : QStringLiteral("suspended");
    OVUserCapabilities::Fields capabilities;
    capabilities.canCreateChatGroup = mayCreate;
    fields.capabilities = OVUserCapabilities(capabilities);
    return OVUser(fields);
}

ChatGroupInvitee friendOf(qint64 id)
{
    return ChatGroupInvitee::fromFriend(id);
}

// The sign-out's cache clearings of the group area for account 42.
QCoro::Task<bool> clearForAccount42(Ref ref)
{
    // A registry of its own, holding nothing but the group area's registration, so no other area's
    // clearings run.
    AccountStateRegistry registry;
    registerChatGroupAccountState(registry);
    // All clearings are started first and then awaited one after another; a failing one would
    // surface through the provider's future.
    std::vector<QCoro::Task<>> clearings = registry.startCacheClearings(ref, 42);
    for (QCoro::Task<> &clearing : clearings)
        co_await std::move(clearing);
    co_return true;
}
// Wraps the function in a provider because it needs a Ref, which a test can only get by way of the
// container.
inline const FutureProvider<bool> signOutClearingsProvider(clearForAccount42);

class ChatGroupCreationDraftStoreTest : public ::testing::Test
{
public:
    // Runs after the member initialisers, so the engine and the preferences built on its messenger
    // exist before they are opened.
    ChatGroupCreationDraftStoreTest() { runTask(preferences.open()); }

    // Also serves as a restart: a second call builds a new container while preferences and clock
    // live on, so a draft seen afterwards must have come from the store.
    void start(const QString &userId = QStringLiteral("42"), bool mayCreate = true)
    {
        // The old subscription is released before its container is destroyed, and only then is the
        // new container made.
        held = {};
        container.reset();
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            preferencesProvider.overrideWithValue(preferences),
            clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
            platformLogProvider.overrideWithValue(&log),
        });
        // The user must be logged in before the draft provider is first read, because the draft
        // belongs to the current account.
        runTask(container->read(ovUserManagerProvider)->cacheLoginUser(userOf(userId, mayCreate)));
        held = container->listen(chatGroupCreationDraftProvider, [](const auto &...) {});
        // Waits for the load to finish, so that draft() has a value to dereference.
        runTask(container->read(chatGroupCreationDraftProvider.future()).result());
    }
    ChatGroupCreationDraftController &drafts()
    {
        return container->read(chatGroupCreationDraftProvider.notifier());
    }
    ChatGroupCreationDraft draft() { return *drafts().current(); }
    // The owner chooses the storage key only. The owner_user_id inside the JSON is up to the
    // caller, which makes it possible to store a draft that does not match its key.
    void storeRaw(qint64 owner, const Json &json)
    {
        runTask(
            preferences.setString(SharedPreferencesChatGroupCreationDraftPersistence::key(owner),
                                  QString::fromUtf8(toJsonBytes(json))));
    }
    bool hasStored(qint64 owner)
    {
        return preferences.contains(SharedPreferencesChatGroupCreationDraftPersistence::key(owner));
    }
    ChatGroupSelectionResult
    toggle(ChatGroupInvitee invitee,
           ChatGroupCreationPolicy policy = ChatGroupCreationPolicy::defaultPolicy())
    {
        return runTask(drafts().toggleInviteeWithResult(invitee, policy));
    }

    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    TestEngine engine;
    Preferences preferences{engine.messenger()};
    PlatformLog log;
    std::unique_ptr<ProviderContainer> container;
    // Declared after container and therefore destroyed before it, the same order that start()
    // follows by hand.
    ProviderSubscription held;
};

} // namespace

TEST_F(ChatGroupCreationDraftStoreTest, ALoadRemovesDraftsThatMayNotBeResumed)
{
    const std::string fresh = IsoDateTime::formatUtc(clock->nowUtc()).toStdString();
    // One second past a day, 86401 seconds ago, so just outside the time in which a draft may be
    // resumed.
    const std::string old =
        IsoDateTime::formatUtc(clock->nowUtc().addSecs(-24 * 3600 - 1)).toStdString();
    // One row of the table: what lies in the store before the start, and what should be shown and
    // still be stored after it.
    struct Case
    {
        const char *what;
        std::function<void(ChatGroupCreationDraftStoreTest &)> store;
        bool mayCreate;
        QList<qint64> shown;
        bool keptOnDisk;
    };
    const Case cases[] = {
        {"a fresh draft of the account",
         [&](ChatGroupCreationDraftStoreTest &t) {
             t.storeRaw(
                 42, {{"owner_user_id", 42}, {"selected_user_ids", {7, 9}}, {"updated_at", fresh}});
         },
         true,
         {7, 9},
         true},
        {"older than a day",
         [&](ChatGroupCreationDraftStoreTest &t) {
             t.storeRaw(
                 42, {{"owner_user_id", 42}, {"selected_user_ids", {7, 9}}, {"updated_at", old}});
         },
         true,
         {},
         false},
        {"written by another account under this key",
         [&](ChatGroupCreationDraftStoreTest &t) {
             t.storeRaw(
                 42, {{"owner_user_id", 43}, {"selected_user_ids", {7, 9}}, {"updated_at", fresh}});
         },
         true,
         {},
         false},
        {"not an object",
         [](ChatGroupCreationDraftStoreTest &t) {
             t.storeRaw(42, Json::array({1, 2}));
         },
         true,
         {},
         false},
        {"not JSON",
         [](ChatGroupCreationDraftStoreTest &t) {
             // Written without storeRaw(), which takes a Json value and so could not produce text
             // that fails to parse.
             runTask(t.preferences.setString(
                 SharedPreferencesChatGroupCreationDraftPersistence::key(42), QStringLiteral("{")));
         },
         true,
         {},
         false},
        {"an account that may not create groups",
         [&](ChatGroupCreationDraftStoreTest &t) {
             t.storeRaw(
                 42, {{"owner_user_id", 42}, {"selected_user_ids", {7, 9}}, {"updated_at", fresh}});
         },
         false,
         {},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears every key with the draft prefix before the case stores its own, so nothing
        // carries over from the previous row.
        runTask(preferences.clear(QStringLiteral("orvat_chat_group_creation_draft_v1_")));
        c.store(*this);
        start(QStringLiteral("42"), c.mayCreate);
        EXPECT_EQ(draft().selectedUserIds(), c.shown);
        // Holds for the discarded drafts too: what replaces them is an empty draft that already
        // belongs to the account.
        EXPECT_EQ(draft().ownerUserId, 42);
        EXPECT_EQ(hasStored(42), c.keptOnDisk);
    }
}

TEST_F(ChatGroupCreationDraftStoreTest, SelectionRulesAndTheirOrder)
{
    start();
    EXPECT_EQ(toggle(friendOf(42)), ChatGroupSelectionResult::invalidInvitee) << "the owner";
    // A managed-group invitee with 0 as its last value is refused, while one with 3 is accepted
    // further down.
    EXPECT_EQ(toggle(ChatGroupInvitee{5, ChatGroupInvitationSourceType::managedGroup, 0}),
              ChatGroupSelectionResult::invalidInvitee);
    // IDs 100 to 198 are 99 invitees. With the owner that makes 100 members, so the next invitee
    // is refused.
    for (qint64 id = 100; id < 199; ++id) {
        ASSERT_EQ(toggle(friendOf(id)), ChatGroupSelectionResult::changed);
    }
    EXPECT_EQ(toggle(friendOf(500)), ChatGroupSelectionResult::limitReached) << "the 100th";
    // 100 is already selected, so the toggle takes it out, even at the limit: 99 becomes 98.
    EXPECT_EQ(toggle(friendOf(100)), ChatGroupSelectionResult::changed) << "removing always works";
    EXPECT_EQ(draft().selectedInvitees.size(), 98);

    // The managed-group picker's whole selection: never the owner, never past the limit.
    ChatGroupCreationPolicy small =
        ChatGroupCreationPolicy::fromJson(Json{{"min_member_count", 3}, {"max_member_count", 5}});
    // The owner, 42, is dropped without an error, and the IDs come back in ascending order
    // although 9 was given before 8.
    runTask(drafts().replaceInvitees(
        {friendOf(42), ChatGroupInvitee{9, ChatGroupInvitationSourceType::managedGroup, 3},
         friendOf(8)},
        small));
    EXPECT_EQ(draft().selectedUserIds(), (QList<qint64>{8, 9}));
    // A maximum of 5 members includes the owner, which leaves 4 invitees. A list that is too long
    // is refused as a whole rather than cut, so the earlier selection stays.
    runTask(drafts().replaceInvitees(
        {friendOf(1), friendOf(2), friendOf(3), friendOf(4), friendOf(5)}, small));
    EXPECT_EQ(draft().selectedUserIds(), (QList<qint64>{8, 9})) << "five is past the limit of 4";

    // Once the service holds a group, the choices are locked.
    runTask(drafts().markCreated(77));
    EXPECT_EQ(toggle(friendOf(3)), ChatGroupSelectionResult::locked);
    // Unlike a toggle, this reports no result; the lock shows only in the avatar staying unset.
    runTask(drafts().updateAvatar(QStringLiteral("a"), QStringLiteral("u")));
    EXPECT_EQ(draft().avatarAssetId, std::nullopt);

    // A restart finds exactly what was shown.
    const ChatGroupCreationDraft before = draft();
    start();
    EXPECT_EQ(draft(), before);
    EXPECT_EQ(draft().clientCreateSdkInvoked, false);
    // True is returned only to the call that changes the state, and only for the group ID given to
    // markCreated(). That is why the repeat for 77 and the call for 78 below both give false.
    EXPECT_TRUE(runTask(drafts().markSdkCreateInvoked(77)));
    EXPECT_FALSE(runTask(drafts().markSdkCreateInvoked(77))) << "only the call that changed it";
    EXPECT_FALSE(runTask(drafts().markSdkCreateDefinitelyNotCreated(78)));
    EXPECT_TRUE(runTask(drafts().markSdkCreateDefinitelyNotCreated(77)));
    EXPECT_FALSE(runTask(drafts().markSdkCreateDefinitelyNotCreated(77)));
}

TEST_F(ChatGroupCreationDraftStoreTest, TheKeyBelongsToTheBodyItWasMadeFor)
{
    start();
    toggle(friendOf(7));
    toggle(friendOf(9));
    // Preparing a submission makes the key, and preparing again with the same choices returns the
    // same one, so a retry repeats the request under its first key.
    const QString key = *runTask(drafts().prepareSubmission())->idempotencyKey;
    EXPECT_EQ(runTask(drafts().prepareSubmission())->idempotencyKey, key);

    toggle(friendOf(11));
    const QString other = *runTask(drafts().prepareSubmission())->idempotencyKey;
    EXPECT_NE(other, key);
    // Takes 11 out again, so the selection is 7 and 9 as at first, but the key still differs from
    // the first one.
    toggle(friendOf(11));
    EXPECT_NE(runTask(drafts().prepareSubmission())->idempotencyKey, key)
        << "a key once replaced is not brought back";

    const QString plain = *draft().idempotencyKey;
    // The surrounding spaces are trimmed before the values are kept, and the avatar counts as part
    // of the body, so the key changes with it.
    runTask(drafts().updateAvatar(QStringLiteral(" asset "), QStringLiteral(" https://a ")));
    EXPECT_EQ(draft().avatarAssetId, QStringLiteral("asset"));
    EXPECT_EQ(draft().avatarUrl, QStringLiteral("https://a"));
    EXPECT_NE(runTask(drafts().prepareSubmission())->idempotencyKey, plain);
    runTask(drafts().updateAvatar(std::nullopt, std::nullopt));
    EXPECT_EQ(draft().avatarUrl, std::nullopt);

    runTask(drafts().markCreated(5));
    // With a group already created there is nothing left to submit, so no draft is handed out.
    EXPECT_EQ(runTask(drafts().prepareSubmission()), std::nullopt);
}

TEST_F(ChatGroupCreationDraftStoreTest, AWriteTheStoreRefusesIsTakenBackAndReachesTheCaller)
{
    start();
    toggle(friendOf(7));
    // Fails a single write. The toggle of 9 throws and the selection goes back to 7 alone, so
    // memory never runs ahead of the store.
    engine.preferences().failNextWrite();
    EXPECT_THROW(toggle(friendOf(9)), ChatGroupCreationStateError);
    EXPECT_EQ(draft().selectedUserIds(), QList<qint64>{7});

    runTask(drafts().markCreated(77));
    engine.preferences().failNextWrite();
    EXPECT_THROW(runTask(drafts().markSdkCreateInvoked(77)), ChatGroupCreationStateError);
    EXPECT_EQ(draft().clientCreateSdkInvoked, false);
    // Starts again to check the stored draft as well: the refused change is neither in memory nor
    // on disk.
    start();
    EXPECT_EQ(draft().clientCreateSdkInvoked, false);
}

TEST_F(ChatGroupCreationDraftStoreTest, SignOutRemovesTheLeavingAccountsDraftOnly)
{
    start();
    toggle(friendOf(7));
    // A second account's draft, written directly under its own key, to show that the clearing for
    // 42 does not reach beyond that account.
    storeRaw(43, {{"owner_user_id", 43}});
    EXPECT_TRUE(runTask(container->read(signOutClearingsProvider.future()).result()));
    EXPECT_FALSE(hasStored(42));
    EXPECT_TRUE(hasStored(43));
}
