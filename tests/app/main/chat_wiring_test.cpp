/*
 * Checks how the chat read cache is joined to the app: its mode, its storage on disk, and the
 * events that empty it. Each test builds a container with app(), binds the cache to the IM
 * session, then stores and reads messages through it. The engine outlives the containers of a
 * test, so a second container finds the keys the first one left. The folder and the key are looked
 * up under names worked out by binding(), apart from the cache itself.
 */
#include "app/api/im/im_session.h"
#include "app/config/app_config.h"
#include "app/core/platform/platform_providers.h"
#include "app/main/app_wiring.h"
#include "app/models/im/payload/im_content_share.h"
#include "app/services/chat_cache/chat_cache_digests.h"
#include "app/services/chat_cache/chat_read_cache_provider.h"
#include "app/services/chat_cache/native_chat_cache_files.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/session/account_state_registry.h"
#include "app/session/auth_token_snapshot.h"
#include "app/session/session_store.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Hands a test the Ref a sign-out step gets.
inline const Provider<Ref> stepRefProvider([](Ref &ref) { return ref; });

// Fixed values, because the folder and key names are derived from this session. A bind with other
// values would make the lookups below miss.
ImSession imSession()
{
    ImSession session;
    session.sdkAppId = 1400000001;
    session.imUserId = QStringLiteral("im_42");
    session.userSig = QStringLiteral("sig");
    session.environment = QStringLiteral("production");
    return session;
}

// Makes an incoming text from im_peer in the one-to-one chat with im_peer, so the chat's key and
// the sender agree. Messages differ by id, and by the share card when one is passed.
ImMessagePtr received(const QString &id, std::shared_ptr<const ImContentShare> share = nullptr)
{
    ImMessage message;
    message.share = std::move(share);
    message.providerMessageId = id;
    message.conversationKey = {ImConversationKind::c2c, QStringLiteral("im_peer")};
    message.senderImUserId = QStringLiteral("im_peer");
    message.text = QStringLiteral("明天见");
    message.sentAt = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
    return makeImMessage(std::move(message));
}

// The app's providers joined as the module root joins them, signed in as 42.
class ChatWiringTest : public ::testing::Test
{
protected:
    // Joins the caller's overrides, the test engine and a session of account 42 with the app's own
    // wiring. The preferences are opened first because they are handed over as a ready value.
    // Calling it again gives a fresh container over the same engine.
    std::unique_ptr<ProviderContainer> app(std::vector<Override> more = {})
    {
        runTask(preferences.open());
        more.push_back(engineMessengerProvider.overrideWithValue(engine.messenger()));
        more.push_back(preferencesProvider.overrideWithValue(preferences));
        more.push_back(initialAuthTokensProvider.overrideWithValue(
            AuthTokenSnapshot{"a1", "r1", QStringLiteral("entry_home"), QStringLiteral("42")}));
        for (Override &part : appWiring())
            more.push_back(std::move(part));
        return std::make_unique<ProviderContainer>(std::move(more));
    }

    // Repeats the derivation of the cache's binding: environment and API address joined by a
    // colon, then account 42, then the IM session. Both lookups below depend on it matching what
    // bind() uses.
    static QString binding()
    {
        const QString scope = AppConfig::environment() + ":" + AppConfig::apiBaseUrl();
        return chatCacheBinding(chatCacheNamespace(scope, "42"), imSession());
    }

    static bool folderExists()
    {
        return QFileInfo::exists(chatCacheRootDirectory() + "/chat_read_v1/" + binding());
    }

    // The folder and the key are checked apart, since one could be removed while the other stays.
    bool keyExists()
    {
        return engine.secureStore().value("chat_read_key_" + binding()).has_value();
    }

    TestEngine engine;
    Preferences preferences{engine.messenger()};
};

TEST_F(ChatWiringTest, TheShippedModeFollowsTheBuildSwitch)
{
    // No override of the mode here, so the value read is the one the build was given.
    auto container = app();
#if SORVANE_TEST_CHAT_READ_CACHE
    EXPECT_EQ(container->read(chatReadCacheModeProvider), ChatReadCacheMode::Enabled);
#else
    EXPECT_EQ(container->read(chatReadCacheModeProvider), ChatReadCacheMode::Disabled);
#endif
}

TEST_F(ChatWiringTest, TheImClientWritesToTheEncryptedCacheWhichStoresNothingWhenDisabled)
{
    // Sets the mode itself, so the result does not depend on the build switch.
    auto container =
        app({chatReadCacheModeProvider.overrideWithValue(ChatReadCacheMode::Disabled)});
    const std::shared_ptr<ChatReadCache> cache = container->read(chatReadCacheProvider);
    ASSERT_TRUE(cache);
    // Compares addresses: both providers must hand out one object, or the client would write to a
    // cache that nobody clears.
    EXPECT_EQ(cache.get(), container->read(encryptedChatReadCacheProvider).get());

    EXPECT_FALSE(cache->isReadyToBind());
    // Binding and writing are still accepted when disabled; they just leave no message, no key and
    // no folder behind.
    runTask(cache->bind(imSession()));
    cache->put({received("m1")});
    EXPECT_FALSE(cache->isAvailable());
    EXPECT_TRUE(runTask(cache->read({ImConversationKind::c2c, "im_peer"}, {}, 30)).isEmpty());
    EXPECT_TRUE(engine.secureStore().contents().isEmpty());
    EXPECT_FALSE(folderExists());
}

TEST_F(ChatWiringTest, ACachedShareCardSurvivesAReopenAndAnEndedChatLosesItsHistory)
{
    const ImConversationKey peer{ImConversationKind::c2c, QStringLiteral("im_peer")};
    ImContentShare card;
    card.type = QStringLiteral("post");
    card.id = QStringLiteral("77");
    card.origin = QStringLiteral("https://sorvane.example");
    {
        // The block destroys the first cache and its container before the second one opens. What
        // is read afterwards can therefore come only from storage.
        auto container =
            app({chatReadCacheModeProvider.overrideWithValue(ChatReadCacheMode::Enabled)});
        const auto cache = container->read(encryptedChatReadCacheProvider);
        runTask(cache->bind(imSession()));
        runTask(cache->store({received("m1", std::make_shared<const ImContentShare>(card))}));
    }
    auto container = app({chatReadCacheModeProvider.overrideWithValue(ChatReadCacheMode::Enabled)});
    const auto cache = container->read(encryptedChatReadCacheProvider);
    runTask(cache->bind(imSession()));
    const QList<ImMessagePtr> stored = runTask(cache->read(peer, {}, 30));
    ASSERT_EQ(stored.size(), 1);
    ASSERT_TRUE(stored.front()->share);
    // Compares the contents, as the card read back is a new object.
    EXPECT_EQ(*stored.front()->share, card);

    // Marking the peer as terminated is what removes the history. The removal runs on its own, so
    // whenSettled() is awaited before the next read.
    container->read(c2cTerminatedPeersProvider.notifier()).setState({QStringLiteral("im_peer")});
    runTask(cache->whenSettled());
    EXPECT_TRUE(runTask(cache->read(peer, {}, 30)).isEmpty());
}

TEST_F(ChatWiringTest, ASignOutDestroysTheAccountsCache)
{
    auto container = app({chatReadCacheModeProvider.overrideWithValue(ChatReadCacheMode::Enabled)});
    const auto cache = container->read(encryptedChatReadCacheProvider);
    runTask(cache->bind(imSession()));
    runTask(cache->store({received("m1")}));
    // These three must hold first, or their absence after the sign-out would prove nothing.
    ASSERT_TRUE(cache->isAvailable());
    ASSERT_TRUE(folderExists());
    ASSERT_TRUE(keyExists());

    const Ref ref = container->read(stepRefProvider);
    for (QCoro::Task<> &clearing :
         container->read(accountStateRegistryProvider)->startCacheClearings(ref, 42))
        runTask(std::move(clearing));
    // The files, the key that opens them and the live cache object all have to be out of use.
    EXPECT_FALSE(folderExists());
    EXPECT_FALSE(keyExists());
    EXPECT_FALSE(cache->isAvailable());
}

} // namespace
