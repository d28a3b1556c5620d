/*
 * Runs the encrypted chat read cache inside a provider container and checks how changes of session
 * and settings reach it. Most tests bind the cache to a fixed session, store a message and then
 * change a provider's state or dispose the container. The cache reacts in tasks of its own, so
 * whenSettled has to be run before looking at the result. Whether the account's folder exists on
 * disk tells if the data was kept or erased.
 */
#include "app/api/im/im_session.h"
#include "app/config/app_config.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/chat_cache/chat_cache_digests.h"
#include "app/services/chat_cache/chat_read_cache_provider.h"
#include "app/services/chat_cache/native_chat_cache_files.h"
#include "app/session/auth_token_snapshot.h"
#include "app/session/session_store.h"
#include "chat_cache_messages.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// containerWith makes the cache's ended-peers provider watch this one, so a test ends a chat
// simply by setting the state here.
inline const StateProvider<QSet<QString>> endedPeersProvider(QSet<QString>{});

// Both bind and binding() use this session. If they were given different ones, folderExists could
// look for the wrong folder.
ImSession imSession()
{
    ImSession session;
    session.sdkAppId = 1400000001;
    session.imUserId = QStringLiteral("im_42");
    session.userSig = QStringLiteral("sig");
    session.environment = QStringLiteral("production");
    return session;
}

class ChatReadCacheProviderTest : public VirtualClockTest
{
protected:
    std::unique_ptr<ProviderContainer> containerWith(ChatReadCacheMode mode)
    {
        // The clock is wrapped in a shared_ptr with an empty owner, so releasing it never deletes
        // the fixture's clock. The fixture must therefore outlive the container, as it does when
        // the container is a local of the test.
        return std::make_unique<ProviderContainer>(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            platformLogProvider.overrideWithValue(engine.host().log()),
            clockProvider.overrideWithValue(
                std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)),
            initialAuthTokensProvider.overrideWithValue(
                AuthTokenSnapshot{"a1", "r1", QStringLiteral("entry_home"), QStringLiteral("42")}),
            chatReadCacheModeProvider.overrideWithValue(mode),
            chatReadCacheEndedPeersProvider.overrideWith(
                [](Ref &ref) { return ref.watch(endedPeersProvider); }),
        });
    }

    // Bound to the signed-in account, with one message stored.
    std::shared_ptr<EncryptedChatReadCache> boundCache(ProviderContainer &container)
    {
        const auto cache = container.read(encryptedChatReadCacheProvider);
        // Each task is run to its end before the next one starts, so the store finds the cache
        // already bound.
        runTask(cache->bind(imSession()));
        runTask(cache->store({cachedText(peer, "m1", 1000)}));
        return cache;
    }

    QString binding() const
    {
        // Works out the folder name from the same inputs as the cache. The "42" has to match the
        // user id in the auth token override.
        const QString scope = AppConfig::environment() + ":" + AppConfig::apiBaseUrl();
        return chatCacheBinding(chatCacheNamespace(scope, "42"), imSession());
    }

    bool folderExists() const
    {
        return QFileInfo::exists(chatCacheRootDirectory() + "/chat_read_v1/" + binding());
    }

    TestEngine engine;
    const ImConversationKey peer = c2cKey(QStringLiteral("im_peer"));
};

TEST_F(ChatReadCacheProviderTest, ACacheBuiltDisabledStoresNothing)
{
    auto container = std::make_unique<ProviderContainer>(std::vector<Override>{
        engineMessengerProvider.overrideWithValue(engine.messenger()),
        initialAuthTokensProvider.overrideWithValue(
            AuthTokenSnapshot{"a1", "r1", QStringLiteral("entry_home"), QStringLiteral("42")}),
        chatReadCacheModeProvider.overrideWithValue(ChatReadCacheMode::Disabled),
    });
    const auto cache = container->read(encryptedChatReadCacheProvider);
    runTask(cache->bind(imSession()));
    runTask(cache->store({cachedText(peer, "m1", 1000)}));
    EXPECT_FALSE(cache->isEnabled());
    EXPECT_FALSE(cache->isAvailable());
    // Bind and store both ran to the end, yet neither the secure store nor the disk holds
    // anything.
    EXPECT_TRUE(engine.secureStore().contents().isEmpty());
    EXPECT_FALSE(folderExists());
}

TEST_F(ChatReadCacheProviderTest, TheSignOutBarrierAndANewSessionEndTheOldCache)
{
    auto container = containerWith(ChatReadCacheMode::Enabled);
    auto cache = boundCache(*container);
    // Raising the barrier is the only trigger here; the test makes no call to clear the cache
    // itself.
    container->read(sessionTerminationBarrierProvider.notifier()).setState(true);
    runTask(cache->whenSettled());
    EXPECT_FALSE(folderExists());
    EXPECT_FALSE(cache->isAvailable());

    container->read(sessionTerminationBarrierProvider.notifier()).setState(false);
    // The tokens are new but the user id is still "42", so this is a new session of the same
    // account.
    container->read(sessionStoreProvider.notifier())
        .setSession("a2", "r2", QStringLiteral("entry_home"), QStringLiteral("42"),
                    SessionStore::Persist::No, SessionStore::Authentication::StartsNew);
    // The provider is read again, because the cache held so far ended with the old session.
    cache = boundCache(*container);
    EXPECT_TRUE(cache->isAvailable());
    // The namespace is made from the scope and the user id alone, so the new tokens leave it as it
    // was.
    EXPECT_EQ(cache->accountNamespace(),
              chatCacheNamespace(AppConfig::environment() + ":" + AppConfig::apiBaseUrl(), "42"));
}

TEST_F(ChatReadCacheProviderTest, EndedPrivateChatsAreCleared)
{
    auto container = containerWith(ChatReadCacheMode::Enabled);
    const auto cache = boundCache(*container);
    runTask(cache->store({cachedText(c2cKey("im_other"), "o1", 1000)}));

    // The set holds bare peer ids, and "im_peer" is the target id of the conversation stored by
    // boundCache.
    container->read(endedPeersProvider.notifier()).setState({QStringLiteral("im_peer")});
    runTask(cache->whenSettled());
    EXPECT_TRUE(runTask(cache->read(peer)).isEmpty());
    // The other private chat must keep its message, which shows that only the ended peer was
    // cleared.
    EXPECT_EQ(idsOf(runTask(cache->read(c2cKey("im_other")))), QStringList{"o1"});
}

TEST_F(ChatReadCacheProviderTest, DisposingTheProviderClosesTheCache)
{
    auto container = containerWith(ChatReadCacheMode::Enabled);
    const auto cache = boundCache(*container);
    // Destroying the container disposes the provider. The test's own pointer keeps the cache
    // alive, so its closing work can still be run and checked.
    container.reset();
    runTask(cache->whenSettled());
    EXPECT_TRUE(cache->isClosed());
    EXPECT_TRUE(folderExists()) << "closing keeps the account's cache";
}

} // namespace
