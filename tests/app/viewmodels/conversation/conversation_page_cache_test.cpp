// The chat page over the app's encrypted read cache: what one run stored is
// what the next start shows first, share cards included, and an ended chat's
// stored history is gone.

#include "app/models/im/payload/im_content_share.h"
#include "app/services/chat_cache/encrypted_chat_read_cache.h"
#include "conversation_page_world.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

class ConversationPageCacheTest : public ::testing::Test
{
protected:
    ConversationPageWorld world;

    void SetUp() override { world.encryptedCache = true; }

    std::shared_ptr<EncryptedChatReadCache> cache()
    {
        return world.container().read(encryptedChatReadCacheProvider);
    }
    // Opens the private chat; its load signs in to the IM service, which binds the cache.
    ConversationPageState &openAndSettle()
    {
        ConversationPageState &page = world.openPeer();
        EXPECT_TRUE(world.settle(page));
        EXPECT_TRUE(waitUntil([&] {
            drainEvents();
            return cache()->isAvailable();
        }));
        return page;
    }
    void store(const QList<ImMessagePtr> &messages)
    {
        runTask(cache()->store(messages));
        runTask(cache()->whenSettled());
    }
    ImMessagePtr sharedPost()
    {
        ImContentShare share;
        share.type = QStringLiteral("post");
        share.id = QStringLiteral("123");
        share.origin = QStringLiteral("https://example.com");
        share.preview =
            ImSharePreview::publicSummary(QStringLiteral("标题"), QStringLiteral("摘要"), {});
        ImMessage m = *chatMessage(world.peer, QStringLiteral("s1"), 1, false,
                                   QStringLiteral("https://example.com/s/abc"));
        m.share = std::make_shared<const ImContentShare>(share);
        return makeImMessage(std::move(m));
    }
};

TEST_F(ConversationPageCacheTest, AShareCardSurvivesARestart)
{
    openAndSettle();
    store({sharedPost()});
    world.restart();

    // The next start: the IM service answers nothing new yet.
    world.fake->messages = {};
    ConversationPageState &page = openAndSettle();
    runTask(page.connectAndLoad());
    ASSERT_EQ(idsOf(page.messages()), QStringList{QStringLiteral("s1")});
    const auto &share = page.messages().first()->share;
    ASSERT_TRUE(share);
    EXPECT_EQ(share->id, QStringLiteral("123"));
    ASSERT_TRUE(share->preview);
    EXPECT_EQ(share->preview->title, QStringLiteral("标题"));
}

TEST_F(ConversationPageCacheTest, AnEndedPeersCachedHistoryGoes)
{
    openAndSettle();
    store({chatMessage(world.peer, QStringLiteral("c1"), 1)});
    world.container().read(c2cTerminatedPeersProvider.notifier()).setState({world.peer.targetId});
    runTask(cache()->whenSettled());
    world.container().read(c2cTerminatedPeersProvider.notifier()).setState({});
    runTask(cache()->whenSettled());

    world.fake->messages = {};
    ConversationPageState &page = openAndSettle();
    runTask(page.connectAndLoad());
    EXPECT_TRUE(page.messages().isEmpty());
}

} // namespace
