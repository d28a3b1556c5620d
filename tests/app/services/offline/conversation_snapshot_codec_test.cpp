/*
 * Checks the saved form of the conversation list, both its exact bytes and how it is read back.
 * Two sample conversations, one with every field filled and one nearly empty, go through the
 * encoder and the decoder. Reading is lenient for optional times and flags but strict for
 * identity, title, unread count and avatar, where one bad item rejects the whole list.
 */
#include "app/core/errors/format_exception.h"
#include "app/services/offline/conversation_snapshot_codec.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

QDateTime utc(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

// Fills every field, with three different times half a second apart, so that swapped time fields
// would show in the encoded text.
ImConversation groupChat()
{
    ImConversation c;
    c.key = {ImConversationKind::group, QStringLiteral("@TGS#abc")};
    c.title = QStringLiteral("周末徒步");
    c.unreadCount = 12;
    c.avatarUrl = QStringLiteral("https://img.example.test/g.png");
    c.lastMessagePreview = QStringLiteral("明早八点集合");
    // Stored in UTC whatever zone it came in.
    c.updatedAt = utc(1'767'225'600'000).toOffsetFromUtc(8 * 3600);
    c.lastMessageAt = utc(1'767'225'600'500);
    c.orderedAt = utc(1'767'225'601'000);
    c.pinned = true;
    c.hasUnreadMention = true;
    return c;
}

// Sets only identity and title; the encoder must write the rest as null, zero or false and not
// leave the keys out.
ImConversation privateChat()
{
    ImConversation c;
    c.key = {ImConversationKind::c2c, QStringLiteral("u_77")};
    c.title = QStringLiteral("小林");
    return c;
}

TEST(ConversationSnapshotCodecTest, EncodesEveryFieldInOrder)
{
    const OrderedJson encoded = encodeConversationSnapshot({groupChat(), privateChat()});
    // Comparing bytes makes the order of the keys part of the check.
    EXPECT_EQ(toJsonBytes(encoded),
              QByteArray(R"([{"kind":"group","id":"@TGS#abc","title":"周末徒步",)"
                         R"("avatar":"https://img.example.test/g.png","last":"明早八点集合",)"
                         R"("unread":12,"updated":"2026-01-01T00:00:00.000Z",)"
                         R"("message_at":"2026-01-01T00:00:00.500Z",)"
                         R"("sort_at":"2026-01-01T00:00:01.000Z","pinned":true,"mention":true},)"
                         R"({"kind":"c2c","id":"u_77","title":"小林","avatar":null,"last":null,)"
                         R"("unread":0,"updated":null,"message_at":null,"sort_at":null,)"
                         R"("pinned":false,"mention":false}])"));
}

TEST(ConversationSnapshotCodecTest, DecodesWhatItEncoded)
{
    const QList<ImConversation> conversations{groupChat(), privateChat()};
    const QList<ImConversation> decoded =
        decodeConversationSnapshot(Json(encodeConversationSnapshot(conversations)));
    ASSERT_EQ(decoded.size(), 2);
    EXPECT_EQ(decoded[0].key, conversations[0].key);
    // Compared as an instant, because the sample carries an offset of eight hours while the
    // snapshot holds UTC.
    EXPECT_EQ(decoded[0].updatedAt->toMSecsSinceEpoch(), 1'767'225'600'000);
    EXPECT_EQ(decoded[0].title, conversations[0].title);
    EXPECT_TRUE(decoded[0].pinned && decoded[0].hasUnreadMention);
    EXPECT_EQ(decoded[1], conversations[1]);
}

TEST(ConversationSnapshotCodecTest, ReadsLooseFieldsLeniently)
{
    // Each optional field has a wrong type or an unreadable value, and avatar is missing; none of
    // this may reject the item.
    const Json value = Json::array({{{"kind", "c2c"},
                                     {"id", "u1"},
                                     {"title", "t"},
                                     {"unread", 1},
                                     {"updated", "not a time"},
                                     {"message_at", 5},
                                     {"pinned", "true"},
                                     {"mention", 1}}});
    const auto decoded = decodeConversationSnapshot(value);
    ASSERT_EQ(decoded.size(), 1);
    EXPECT_FALSE(decoded[0].pinned) << "only JSON true pins";
    EXPECT_FALSE(decoded[0].hasUnreadMention);
    EXPECT_EQ(decoded[0].updatedAt, std::nullopt);
    EXPECT_EQ(decoded[0].lastMessageAt, std::nullopt);
    EXPECT_EQ(decoded[0].avatarUrl, std::nullopt) << "absent reads as null";
}

TEST(ConversationSnapshotCodecTest, RejectsSnapshotsItCannotTrust)
{
    // The smallest item that decodes: the remaining keys may be absent. Each case below spoils one
    // thing about it.
    const Json good = {{"kind", "group"}, {"id", "g1"}, {"title", "t"}, {"unread", 0}};
    // Puts a good item before the spoiled one, so these cases also show that a valid start does
    // not save the list.
    auto with = [&](const char *key, Json value) {
        Json item = good;
        item[key] = std::move(value);
        return Json::array({good, item});
    };
    auto without = [&](const char *key) {
        Json item = good;
        item.erase(key);
        return Json::array({item});
    };
    // A missing or unusable kind or id is an identity error; a wrong type elsewhere, or a missing
    // title, is a type error.
    enum class Error { Identity, Type };
    struct Case
    {
        const char *name;
        Json value;
        Error error;
    };
    // The numeric id belongs with the identity errors although its type is wrong, and 3.5 is
    // refused as an unread count and not rounded.
    const Case cases[] = {
        {"not a list", Json::object(), Error::Type},
        {"an item that is no object", Json::array({good, "x"}), Error::Type},
        {"an empty id", with("id", ""), Error::Identity},
        {"no id", without("id"), Error::Identity},
        {"a numeric id", with("id", 5), Error::Identity},
        {"an unknown kind", with("kind", "channel"), Error::Identity},
        {"a title that is no text", with("title", 3), Error::Type},
        {"no title", without("title"), Error::Type},
        {"an unread count as text", with("unread", "3"), Error::Type},
        {"an unread count with a fraction", with("unread", 3.5), Error::Type},
        {"an avatar that is no text", with("avatar", false), Error::Type},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error == Error::Identity) {
            // Caught by hand because the message is checked as well as the type; an exception of
            // another type escapes and fails the test.
            try {
                decodeConversationSnapshot(c.value);
                // Reached only when decoding did not throw, which would otherwise pass unnoticed.
                ADD_FAILURE() << "decoded";
            } catch (const FormatException &e) {
                EXPECT_EQ(e.message(), QStringLiteral("conversation identity"));
            }
        } else {
            EXPECT_THROW(decodeConversationSnapshot(c.value), JsonTypeError);
        }
    }
}

} // namespace
