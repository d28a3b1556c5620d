/*
 * Checks the names that a UserDisplayNameScope supplies to the widgets inside it: userName() gives
 * the stored remark for a user, or else the fallback passed in. A fake server answers the
 * conversation preferences request, and a replaced friendsProvider counts friend loads. Remarks
 * arrive asynchronously, so each test first waits until the remark shows and only then counts
 * requests, moves the lifecycle or clears the session.
 */
#include "app/api/client/network_client_provider.h"
#include "app/api/friend/friend_providers.h"
#include "app/api/im/im_repository_providers.h"
#include "app/api/im/network_conversation_preference_repository.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "engine/app_lifecycle.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/api/im/rest_fixture.h"

#include <QLabel>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kPreferences = QStringLiteral("/api/v1/me/conversation-preferences");

// One page with one friend. has_more is false, so a full load is exactly one GET, which the
// request counts below rely on. The tests look the remark up by im_user_id, "u7", not by
// friend_user_id.
Json remarkPage(const char *remark)
{
    return {{"items",
             {{{"friend_user_id", "7"},
               {"im_user_id", "u7"},
               {"mute_notifications", false},
               {"pinned", false},
               {"conversation_remark", remark},
               {"version", 1},
               {"has_preference", true},
               {"conversation_type", "c2c"}}}},
            {"has_more", false}};
}

// Global because countedFriends() is a plain function with no fixture to reach; the constructor
// sets it back to 0 so that tests do not add up.
int g_friendLoads = 0;

QCoro::Task<CursorPage<FriendSummary>> countedFriends(Ref)
{
    ++g_friendLoads;
    // The list is empty, so any name other than the fallback must come from the remarks.
    co_return CursorPage<FriendSummary>();
}

class UserDisplayNameScopeTest : public ImRestTest
{
protected:
    UserDisplayNameScopeTest()
    {
        g_friendLoads = 0;
        // The app is in the foreground before the scope exists, so building the scope is not
        // itself a return from the background.
        lifecycle.moveTo(AppLifecycleState::Resumed);
        // The handler reads the member at each request, so a test changes the next reply by
        // assigning remark.
        server.on("GET", kPreferences, [this](const RecordedRequest &) {
            return FakeReply::envelope(remarkPage(remark));
        });
        // The token snapshot starts the session signed in, which the sign-out test later undoes.
        // The preference repository is the network one, so its requests really reach the fake
        // server.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(
                AuthTokenSnapshot{QStringLiteral("a"), QStringLiteral("r"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")}),
            appLifecycleProvider.overrideWithValue(&lifecycle),
            networkClientProvider.overrideWithValue(client),
            conversationPreferenceRepositoryProvider.overrideWithValue(
                std::static_pointer_cast<ConversationPreferenceRepository>(
                    std::make_shared<NetworkConversationPreferenceRepository>(client))),
            friendsProvider.overrideWith(countedFriends),
        });
        scope = std::make_unique<ProviderScope>(*container);
        label = new QLabel(QStringLiteral("页面"));
        names = new UserDisplayNameScope(label);
        scope->setChild(names);
        scope->show();
    }
    // The widgets go first, while the container and the lifecycle object they use are still alive.
    ~UserDisplayNameScopeTest() override { scope.reset(); }

    QString shownFor(const QString &imUserId)
    {
        return userName(label, QStringLiteral("昵称"), {.imUserId = imUserId});
    }

    const char *remark = "老七";
    AppLifecycle lifecycle;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<ProviderScope> scope;
    QLabel *label = nullptr;
    UserDisplayNameScope *names = nullptr;
};

TEST_F(UserDisplayNameScopeTest, WidgetsInsideShowTheRemarkAndHearOfChanges)
{
    QSignalSpy changed(userDisplayNameData(label), &UserDisplayNameData::changed);
    ASSERT_TRUE(
        waitUntil([this] { return shownFor(QStringLiteral("u7")) == QStringLiteral("老七"); }));
    EXPECT_GE(changed.count(), 1);
    // A user without a remark gets the fallback, and so does a deleted user, even though u7 has a
    // remark.
    EXPECT_EQ(shownFor(QStringLiteral("u8")), QStringLiteral("昵称"));
    EXPECT_EQ(userName(label, QStringLiteral("昵称"),
                       {.imUserId = QStringLiteral("u7"), .deleted = true}),
              QStringLiteral("昵称"));
    // The lookups above are answered from what was loaded once; none of them sends a request.
    EXPECT_EQ(server.count("GET", kPreferences), 1);

    // This label has no scope above it, so the lookup still works but finds no remark.
    QLabel outside;
    EXPECT_EQ(userName(&outside, QStringLiteral("昵称"), {.imUserId = QStringLiteral("u7")}),
              QStringLiteral("昵称"));
}

TEST_F(UserDisplayNameScopeTest, ComingBackToTheForegroundReloadsRemarksAndFriends)
{
    ASSERT_TRUE(
        waitUntil([this] { return shownFor(QStringLiteral("u7")) == QStringLiteral("老七"); }));
    // Friends have possibly been loaded already, so the reload is measured against this count and
    // not against zero.
    const int friendLoads = g_friendLoads;
    // Changed before the return to the foreground, so that the wait below can only end with a
    // reply from the second request.
    remark = "七哥";
    lifecycle.moveTo(AppLifecycleState::Inactive);
    // Lets pending events run, so that a request started by mistake would be counted by the next
    // line.
    drainEvents();
    EXPECT_EQ(server.count("GET", kPreferences), 1) << "leaving loads nothing";
    lifecycle.moveTo(AppLifecycleState::Resumed);
    ASSERT_TRUE(
        waitUntil([this] { return shownFor(QStringLiteral("u7")) == QStringLiteral("七哥"); }));
    EXPECT_EQ(server.count("GET", kPreferences), 2);
    EXPECT_GT(g_friendLoads, friendLoads) << "the friend list is read again";
}

TEST_F(UserDisplayNameScopeTest, ASignOutEmptiesTheNamesAndLoadsNothing)
{
    ASSERT_TRUE(
        waitUntil([this] { return shownFor(QStringLiteral("u7")) == QStringLiteral("老七"); }));
    // Clearing the session must empty the names by itself: the server would still answer with the
    // remark.
    container->read(sessionStoreProvider.notifier()).clear();
    ASSERT_TRUE(
        waitUntil([this] { return shownFor(QStringLiteral("u7")) == QStringLiteral("昵称"); }));
    // The same two moves cause a reload when signed in; here the count has to stay at 1.
    lifecycle.moveTo(AppLifecycleState::Inactive);
    lifecycle.moveTo(AppLifecycleState::Resumed);
    drainEvents();
    EXPECT_EQ(server.count("GET", kPreferences), 1);
}

} // namespace
