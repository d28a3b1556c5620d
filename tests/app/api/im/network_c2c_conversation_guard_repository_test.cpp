/*
 * Checks how the C2C guard repository asks for a page, decodes it and refuses it, and how a guard
 * is written to and read from its snapshot form. The tests build a valid page with guard() and
 * page(), change one value, and pass it through fetch() or refusal(), which queue it on the fake
 * server and run the repository. A page is accepted or refused as a whole. The last test works on
 * C2cConversationGuard alone and needs no server.
 */
#include "app/api/im/network_c2c_conversation_guard_repository.h"
#include "rest_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kPath = QStringLiteral("/api/v1/me/c2c-conversation-guards");

// A valid guard, with the top-level keys in changes replaced. The spaces around the IM id and the
// +08:00 offset are there on purpose, so that decoding has something to trim and to convert.
json guard(json changes = json::object())
{
    json item{{"id", 7},
              {"peer_user_id", 42},
              {"peer_im_user_id", " u42 "},
              {"relation_epoch", 3},
              {"event_type", "terminated"},
              {"not_before", "2024-05-01T08:00:00+08:00"},
              {"created_at", "2024-05-01T00:00:01Z"}};
    item.update(changes);
    return item;
}

// A null next leaves the key out instead of writing null. hasMore is json and not bool so that a
// test can pass a wrong type.
json page(json items, json hasMore = false, json next = nullptr)
{
    json data{{"items", std::move(items)}, {"has_more", std::move(hasMore)}};
    if (!next.is_null())
        data["next_after_id"] = std::move(next);
    return data;
}

class C2cGuardRepositoryTest : public ImRestTest
{
protected:
    NetworkC2cConversationGuardRepository repository{client};

    // The answer must be queued before the task runs, as the request is sent during runTask.
    C2cConversationGuardPage fetch(const json &data, qint64 afterId = 0)
    {
        server.enqueue("GET", kPath, FakeReply::envelope(data));
        return runTask(repository.fetch(afterId));
    }

    // Expects the page to fail and returns the text of the inner format error. The outer message
    // is the same for each refusal, so only the cause tells the reasons apart. The fallback text
    // turns a missing cause into a plain mismatch.
    QString refusal(const json &data)
    {
        server.enqueue("GET", kPath, FakeReply::envelope(data));
        const auto e = failureOf<ApiException>(repository.fetch(0));
        EXPECT_EQ(e.type(), ApiExceptionType::invalidResponse);
        EXPECT_EQ(e.message(), QStringLiteral("服务器返回数据格式异常"));
        const auto cause = e.causeAs<FormatException>();
        return cause ? cause->message() : QStringLiteral("(no format error)");
    }
};

TEST_F(C2cGuardRepositoryTest, AsksFromTheAfterIdAndDecodesTheGuards)
{
    const auto result = fetch(
        page({guard(), guard({{"id", "8"}, {"event_type", "relationship_reopened"}})}, true, "42"),
        12);
    EXPECT_EQ(server.requests().last().rawQuery, QStringLiteral("after_id=12&limit=100"));
    ASSERT_EQ(result.guards.size(), 2);
    const C2cConversationGuard &first = result.guards.first();
    EXPECT_EQ(first.id, 7);
    EXPECT_EQ(first.peerUserId, 42);
    EXPECT_EQ(first.peerImUserId, QStringLiteral("u42"));
    EXPECT_EQ(first.relationEpoch, 3);
    // 08:00 at offset +08:00 is 00:00 in UTC.
    EXPECT_EQ(first.notBefore,
              QDateTime::fromString(QStringLiteral("2024-05-01T00:00:00Z"), Qt::ISODate));
    EXPECT_FALSE(first.isRelationshipReopened());
    EXPECT_EQ(result.guards[1].id, 8) << "a numeric text counts as the number";
    EXPECT_TRUE(result.guards[1].isRelationshipReopened());
    EXPECT_EQ(result.nextAfterId, 42);
    EXPECT_TRUE(result.hasMore);

    // A negative id is raised to 0 before it is sent.
    fetch(page(json::array()), -5);
    EXPECT_EQ(server.requests().last().rawQuery, QStringLiteral("after_id=0&limit=100"));
}

TEST_F(C2cGuardRepositoryTest, ReadsTheNextAfterIdOnlyWhenItIsANumber)
{
    const struct
    {
        json next;
        std::optional<qint64> expected;
    } cases[] = {{"42", 42}, {43, 43}, {"x", std::nullopt}, {json(), std::nullopt}};
    for (const auto &c : cases) {
        // The last case holds a null value, so the key stays absent. A text that is no number
        // gives the same empty result and does not refuse the page.
        json data = page(json::array());
        if (!c.next.is_null())
            data["next_after_id"] = c.next;
        EXPECT_EQ(fetch(data).nextAfterId, c.expected) << c.next.dump();
    }
}

TEST_F(C2cGuardRepositoryTest, RefusesTheWholePageForOneDoubtfulGuard)
{
    // Each page has one broken part. A bad value inside a guard gives the "event" error; an item
    // that is no object or a wrong page shape gives the "page" error. Two cases put a valid guard
    // first, which must not be returned on its own.
    const struct
    {
        const char *why;
        json data;
        const char *error;
    } cases[] = {
        {"unknown event", page({guard(), guard({{"event_type", "blocked"}})}),
         "Invalid C2C guard event"},
        {"time without zone", page({guard({{"not_before", "2024-05-01T08:00:00"}})}),
         "Invalid C2C guard event"},
        {"no time", page({guard({{"not_before", nullptr}})}), "Invalid C2C guard event"},
        {"epoch 0", page({guard({{"relation_epoch", 0}})}), "Invalid C2C guard event"},
        {"peer not a number", page({guard({{"peer_user_id", "abc"}})}), "Invalid C2C guard event"},
        {"item not an object", page({guard(), 5}), "Invalid C2C guard page"},
        {"items not a list", json{{"items", json::object()}, {"has_more", false}},
         "Invalid C2C guard page"},
        {"has_more as text", page(json::array(), "false"), "Invalid C2C guard page"},
        {"has_more missing", json{{"items", json::array()}}, "Invalid C2C guard page"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(refusal(c.data), QString::fromUtf8(c.error)) << c.why;
}

TEST(C2cConversationGuardTest, WritesTheSnapshotFormInUtcAndReadsItBack)
{
    const C2cConversationGuard read = C2cConversationGuard::fromJson(guard());
    const OrderedJson written = read.toJson();
    // Compared as text, so the order of the keys and the milliseconds belong to the form. The
    // offset and the spaces of guard() are gone by now.
    EXPECT_EQ(written.dump(),
              R"({"id":7,"peer_user_id":42,"peer_im_user_id":"u42","relation_epoch":3,)"
              R"("event_type":"terminated","not_before":"2024-05-01T00:00:00.000Z",)"
              R"("created_at":"2024-05-01T00:00:01.000Z"})");
    // Reading back must lose nothing, although the time was written in UTC and not with its first
    // offset.
    EXPECT_EQ(C2cConversationGuard::fromJson(json::parse(written.dump())), read);

    C2cConversationGuard bare;
    bare.id = 1;
    EXPECT_TRUE(bare.toJson()["not_before"].is_null());
    // An id alone does not make a guard usable.
    EXPECT_FALSE(bare.isUsable());
}

} // namespace
