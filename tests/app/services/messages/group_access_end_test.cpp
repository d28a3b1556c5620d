/*
 * Checks what happens to locally saved data when access to a group ends. The container joins a
 * fake IM client, a display cache and a message cache that only notes which conversations it was
 * told to clear. An ending comes in as a client event or a direct call on the store; the tests
 * then let pending work settle and look at both caches and the access state. The two tests differ
 * in whether the display cache is active.
 */
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/messages/group_access_store.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/session/session_store.h"
#include "tests/app/services/im/fake_im_chat_client.h"
#include "tests/app/services/offline/display_cache_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Records which conversations were wiped; everything else is inert.
class WipeRecordingCache final : public ChatReadCache
{
public:
    // Keys in the order they were cleared, with repeats kept, so a double wipe would show up.
    QStringList wiped;

    qint64 generation() const override { return 1; }
    void put(const QList<ImMessagePtr> &) override {}
    void event(const ImEvent &) override {}
    QCoro::Task<> clearBefore(ImConversationKey, QDateTime) override { co_return; }
    bool isReadyToBind() const override { return true; }
    QCoro::Task<> bind(ImSession) override { co_return; }
    bool isAvailable() const override { return true; }
    QCoro::Task<QList<ImMessagePtr>> read(ImConversationKey, ImMessagePtr, int) override
    {
        co_return {};
    }
    QCoro::Task<QList<ImGroupReadReceipt>> receipts(ImConversationKey) override { co_return {}; }
    QCoro::Task<> clear(ImConversationKey key) override
    {
        wiped.append(key.value());
        co_return;
    }
    QCoro::Task<> deleteMessage(ImConversationKey, QString) override { co_return; }
    Stream<ImConversationKey> changes() const override { return {}; }
};

class GroupAccessEndTest : public DisplayCacheTest
{
protected:
    // Each test calls this first, with a display cache in the mode it wants to examine.
    void start(std::shared_ptr<PrimaryPageCache> display)
    {
        cache = std::move(display);
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(
                AuthTokenSnapshot{QStringLiteral("a"), QStringLiteral("r"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")}),
            imChatClientProvider.overrideWithValue(std::static_pointer_cast<ImChatClient>(im)),
            chatReadCacheProvider.overrideWithValue(std::static_pointer_cast<ChatReadCache>(reads)),
            primaryPageCacheProvider.overrideWithValue(cache),
        });
        // Listening brings the store to life before any event is emitted and keeps it there; the
        // first test sends its event without reading the provider beforehand.
        held = container->listen(groupAccessProvider, [](const auto &...) {});
    }

    // The read is asynchronous, so settle() has to run before the probe holds a value.
    std::optional<Json> stored(const QString &key)
    {
        TaskProbe<std::optional<Json>> probe(cache->read(key));
        settle();
        return probe.value();
    }

    std::shared_ptr<FakeImChatClient> im = std::make_shared<FakeImChatClient>(sharedClock());
    std::shared_ptr<WipeRecordingCache> reads = std::make_shared<WipeRecordingCache>();
    std::shared_ptr<PrimaryPageCache> cache;
    std::unique_ptr<ProviderContainer> container;
    // Declared after the container, so the subscription is destroyed before it.
    ProviderSubscription held;
};

TEST_F(GroupAccessEndTest, AnEndedGroupLosesItsSavedHistoryAndItsCachedMessages)
{
    start(run());
    TaskProbe<void> remembered(
        cache->remember(QStringLiteral("group.history.@g"), Json{{"allowed", true}}));
    settle();
    // The entry must be saved as allowed before the group ends; otherwise the later false would
    // not prove that the ending changed it.
    ASSERT_TRUE(remembered.done());

    // The id carries spaces on purpose: the ending must reach the entries saved under "@g".
    im->emitEvent(ImGroupAccessEnded{QStringLiteral(" @g "), false});
    settle();

    // The saved entry is overwritten with a refusal, not removed.
    EXPECT_EQ(stored(QStringLiteral("group.history.@g")), Json({{"allowed", false}}));
    const ImConversationKey group{ImConversationKind::group, QStringLiteral("@g")};
    EXPECT_EQ(reads->wiped, QStringList{group.value()});
    EXPECT_TRUE(container->read(groupAccessProvider).contains(QStringLiteral("@g")));
}

TEST_F(GroupAccessEndTest, WithoutAnActiveDisplayCacheOnlyTheAccessEnds)
{
    start(run(QStringLiteral("42"), 1, DisplayCacheMode::Disabled));

    container->read(groupAccessProvider.notifier()).end(QStringLiteral("@g"), true);
    // Gives a wipe the chance to happen, so the empty list below means something.
    settle();

    EXPECT_TRUE(reads->wiped.isEmpty());
    ASSERT_TRUE(container->read(groupAccessProvider).value(QStringLiteral("@g")));
    EXPECT_TRUE(container->read(groupAccessProvider).value(QStringLiteral("@g"))->dissolved);
}

} // namespace
