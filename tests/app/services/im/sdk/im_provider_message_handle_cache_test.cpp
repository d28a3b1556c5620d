/*
 * Exercises a bounded store of SDK message handles, keyed by account, conversation and message id.
 * Lookups count as use, so what is evicted and what an id search returns both depend on the order
 * of earlier put and get calls. The tests set up a known order, disturb it with one call and then
 * check which entry is left or found.
 */
#include "app/services/im/sdk/im_provider_message_handle_cache.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

const ImConversationKey kChat{ImConversationKind::c2c, QStringLiteral("peer")};
const ImConversationKey kGroup{ImConversationKind::group, QStringLiteral("g1")};

V2TimMessage handle(const QString &id)
{
    return V2TimMessage(Json{{"message_msg_id", id.toStdString()}});
}

QDateTime at(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

TEST(ImProviderMessageHandleCache, KeepsTheTwoHundredMostRecentlyUsed)
{
    ImProviderMessageHandleCache cache;
    for (int i = 0; i < 200; ++i)
        cache.put(QStringLiteral("me"), kChat, handle(QString::number(i)), QString::number(i),
                  at(i));
    // This lookup is part of the setup: it moves 0 behind 199, which leaves 1 as the oldest. The
    // next put is entry 201 and so drops 1, not 0.
    ASSERT_TRUE(cache.get(QStringLiteral("me"), kChat, QStringLiteral("0"))) << "now the newest";

    cache.put(QStringLiteral("me"), kChat, handle(QStringLiteral("200")), QStringLiteral("200"),
              at(200));
    EXPECT_EQ(cache.length(), 200);
    EXPECT_TRUE(cache.get(QStringLiteral("me"), kChat, QStringLiteral("0")));
    EXPECT_FALSE(cache.get(QStringLiteral("me"), kChat, QStringLiteral("1"))) << "evicted";

    // Putting a key again moves it up rather than adding an entry.
    cache.put(QStringLiteral("me"), kChat, handle(QStringLiteral("2")), QStringLiteral("2"), at(2));
    // Order decides here, not send time: 2 was put again with its old time and still became the
    // newest. That leaves 3 as the oldest, so adding 201 evicts 3.
    cache.put(QStringLiteral("me"), kChat, handle(QStringLiteral("201")), QStringLiteral("201"),
              at(201));
    EXPECT_EQ(cache.length(), 200);
    EXPECT_TRUE(cache.get(QStringLiteral("me"), kChat, QStringLiteral("2")));
    EXPECT_FALSE(cache.get(QStringLiteral("me"), kChat, QStringLiteral("3")));
}

TEST(ImProviderMessageHandleCache, KeysAreTrimmedAndBlankOnesNeverStored)
{
    ImProviderMessageHandleCache cache;
    cache.put(QStringLiteral(" me "), {ImConversationKind::c2c, QStringLiteral(" peer ")},
              handle(QStringLiteral("m1")), QStringLiteral(" m1 "), at(5));
    const auto entry = cache.getEntry(QStringLiteral("me"), kChat, QStringLiteral("m1"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->key.conversationKey(), kChat);
    EXPECT_EQ(entry->sentAt, at(5));
    EXPECT_FALSE(cache.get(QStringLiteral("me"), kGroup, QStringLiteral("m1")))
        << "another conversation";
    EXPECT_FALSE(cache.get(QStringLiteral("other"), kChat, QStringLiteral("m1")))
        << "another account";

    // One part of the key is blank in each round: account, then target, then message id. The put
    // is ignored without an error, and the length below still counts only m1.
    for (const auto &[account, target, id] :
         {std::tuple{" ", "peer", "m2"}, std::tuple{"me", " ", "m2"},
          std::tuple{"me", "peer", ""}}) {
        cache.put(QString::fromLatin1(account),
                  {ImConversationKind::c2c, QString::fromLatin1(target)}, handle("m2"),
                  QString::fromLatin1(id), at(1));
        EXPECT_FALSE(cache.findByMessageId(QString::fromLatin1(account), QString::fromLatin1(id)));
    }
    EXPECT_EQ(cache.length(), 1);

    // The result tells whether an entry was there, so removing the same key twice gives true and
    // then false.
    EXPECT_TRUE(cache.remove(QStringLiteral("me"), kChat, QStringLiteral("m1")));
    EXPECT_FALSE(cache.remove(QStringLiteral("me"), kChat, QStringLiteral("m1")));
    EXPECT_EQ(cache.length(), 0);
}

TEST(ImProviderMessageHandleCache, FindsAMessageIdInTheMostRecentlyUsedConversation)
{
    ImProviderMessageHandleCache cache;
    cache.put(QStringLiteral("me"), kChat, handle(QStringLiteral("chat")), QStringLiteral("m1"),
              at(1));
    cache.put(QStringLiteral("me"), kGroup, handle(QStringLiteral("group")), QStringLiteral("m1"),
              at(2));
    // This is the newest entry with id m1, but it belongs to another account and must not win the
    // search made for "me".
    cache.put(QStringLiteral("you"), kChat, handle(QStringLiteral("yours")), QStringLiteral("m1"),
              at(3));

    EXPECT_EQ(cache.findByMessageId(QStringLiteral(" me "), QStringLiteral("m1"))->key.kind,
              ImConversationKind::group);
    // Called only for its effect on the order: the private chat becomes more recent than the
    // group, which turns the next search round. The handles have ids of their own, so msgID()
    // shows which entry came back.
    cache.get(QStringLiteral("me"), kChat, QStringLiteral("m1"));
    const auto found = cache.findByMessageId(QStringLiteral("me"), QStringLiteral("m1"));
    EXPECT_EQ(found->handle.msgID(), QStringLiteral("chat"));

    cache.clear();
    EXPECT_EQ(cache.length(), 0);
    EXPECT_FALSE(cache.findByMessageId(QStringLiteral("me"), QStringLiteral("m1")));
}

} // namespace
