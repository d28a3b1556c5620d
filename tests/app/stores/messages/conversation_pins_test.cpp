#include "app/session/session_store.h"
#include "app/stores/messages/conversation_pins.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

const ImConversationKey kKey{ImConversationKind::c2c, QStringLiteral("u7")};

TEST(ConversationPins, NewerRevisionsWinAndRevisionZeroMayOnlyPin)
{
    struct Offer
    {
        bool pinned;
        qint64 revision;
    };
    struct Case
    {
        const char *what;
        std::optional<Offer> existing;
        Offer offer;
        ConversationPin kept;
    };
    for (const Case &c : {
             Case{"first offer", std::nullopt, {false, 0}, {false, 0}},
             Case{"newer revision", Offer{true, 3}, {false, 4}, {false, 4}},
             Case{"same revision ignored", Offer{true, 3}, {false, 3}, {true, 3}},
             Case{"older revision ignored", Offer{true, 3}, {false, 2}, {true, 3}},
             Case{"revision 0 pin upgrades an unpinned revision 0",
                  Offer{false, 0},
                  {true, 0},
                  {true, 0}},
             Case{"revision 0 unpin does not replace a pinned revision 0",
                  Offer{true, 0},
                  {false, 0},
                  {true, 0}},
             Case{"revision 0 pin does not replace a newer unpinned",
                  Offer{false, 2},
                  {true, 0},
                  {false, 2}},
         }) {
        SCOPED_TRACE(c.what);
        ProviderContainer container;
        auto &pins = container.read(conversationPinsProvider.notifier());
        if (c.existing)
            pins.offer(kKey, c.existing->pinned, c.existing->revision);
        pins.offer(kKey, c.offer.pinned, c.offer.revision);
        EXPECT_EQ(container.read(conversationPinsProvider).value(kKey.value()), c.kept);
    }
}

TEST(ConversationPins, BlankTargetsAreIgnoredAndEveryIdentityStartsEmpty)
{
    ProviderContainer container({initialAuthTokensProvider.overrideWithValue(
        AuthTokenSnapshot{QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"),
                          QStringLiteral("1")})});
    const ProviderSubscription held =
        container.listen(conversationPinsProvider, [](const auto &...) {});
    auto &pins = container.read(conversationPinsProvider.notifier());
    pins.offer(ImConversationKey{ImConversationKind::group, QStringLiteral("  ")}, true, 1);
    EXPECT_TRUE(container.read(conversationPinsProvider).isEmpty());
    pins.offer(kKey, true, 1);
    EXPECT_EQ(container.read(conversationPinsProvider).size(), 1);
    container.read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("b"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                    QStringLiteral("2"), SessionStore::Persist::No);
    EXPECT_TRUE(container.read(conversationPinsProvider).isEmpty());
}

} // namespace
