/*
 * Checks the requests of the conversation preference repository and the strict rules a page must
 * meet before its items are returned. friendItem() and page() build valid data that a test then
 * breaks in one place; fetch() expects success, and refusal() expects failure and returns the
 * inner format error. The rules cover the cursor argument, the page's shape, each item, the rising
 * order of ids and the match between has_more and next_cursor. One broken part refuses the whole
 * page.
 */
#include "app/api/im/network_conversation_preference_repository.h"
#include "app/utils/argument_error.h"
#include "rest_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kPath = QStringLiteral("/api/v1/me/conversation-preferences");
using Type = ConversationPreferenceType;

// A valid saved friend preference, with the top-level keys in changes replaced. The IM id has
// spaces around it and the remark is blank, since the first is trimmed and the second is not.
json friendItem(const std::string &id, json changes = json::object())
{
    json item{{"friend_user_id", id},        {"im_user_id", " u" + id + " "},
              {"mute_notifications", false}, {"pinned", true},
              {"conversation_remark", "  "}, {"version", 3},
              {"has_preference", true},      {"conversation_type", "c2c"}};
    item.update(changes);
    return item;
}

// A null nextCursor leaves the key out. Other types are passed on as they are, so a test can send
// a number as cursor.
json page(json items, bool hasMore, json nextCursor = nullptr)
{
    json data{{"items", std::move(items)}, {"has_more", hasMore}};
    if (!nextCursor.is_null())
        data["next_cursor"] = nextCursor;
    return data;
}

class ConversationPreferenceRepositoryTest : public ImRestTest
{
protected:
    NetworkConversationPreferenceRepository repository{client};

    // Cursor and type default to the first page of friends: without a cursor the query has no
    // cursor item.
    CursorPage<ConversationPreferenceSnapshot>
    fetch(const json &data, std::optional<QString> cursor = {}, Type type = Type::c2c)
    {
        server.enqueue("GET", kPath, FakeReply::envelope(data));
        return runTask(repository.fetch(cursor, type));
    }

    // The format error a refused page carries.
    QString refusal(const json &data, std::optional<QString> cursor = {}, Type type = Type::c2c)
    {
        server.enqueue("GET", kPath, FakeReply::envelope(data));
        // The outer type and message are the same for each refused page, so they are checked here
        // once and only the cause's text is returned.
        const auto e = failureOf<ApiException>(repository.fetch(cursor, type));
        EXPECT_EQ(e.type(), ApiExceptionType::invalidResponse);
        EXPECT_EQ(e.message(), QStringLiteral("服务器返回数据格式异常"));
        const auto cause = e.causeAs<FormatException>();
        return cause ? cause->message() : QStringLiteral("(no format error)");
    }
};

TEST_F(ConversationPreferenceRepositoryTest, RequestsAPageAndDecodesItsItems)
{
    // A consistent page: both ids lie above the cursor 4, they rise from 5 to 12, and next_cursor
    // repeats the last id.
    const auto result =
        fetch(page({friendItem("5"), friendItem("12")}, true, "12"), QStringLiteral("4"));
    const RecordedRequest &sent = server.requests().last();
    EXPECT_EQ(sent.rawQuery, QStringLiteral("conversation_type=c2c&cursor=4&limit=100"));
    ASSERT_EQ(result.items.size(), 2);
    const ConversationPreferenceSnapshot &first = result.items.first();
    EXPECT_EQ(first.type, Type::c2c);
    EXPECT_EQ(first.id, QStringLiteral("5"));
    EXPECT_EQ(first.providerId, QStringLiteral("u5"));
    EXPECT_TRUE(first.pinned);
    EXPECT_EQ(first.conversationRemark, QStringLiteral("  ")) << "a remark is kept as it came";
    EXPECT_EQ(first.version, 3);
    EXPECT_EQ(result.nextCursor, QStringLiteral("12"));
    EXPECT_TRUE(result.hasMore);

    // Groups carry their ids under other keys than friends. The item has no remark key, which
    // decodes to an absent remark, and version 0 is fine for a saved preference.
    const auto groups = fetch(page({{{"chat_group_id", "1"},
                                     {"provider_group_id", "   "},
                                     {"mute_notifications", true},
                                     {"pinned", false},
                                     {"version", 0},
                                     {"has_preference", true},
                                     {"conversation_type", "chat_group"}}},
                                   false),
                              std::nullopt, Type::chatGroup);
    EXPECT_EQ(server.requests().last().rawQuery,
              QStringLiteral("conversation_type=chat_group&limit=100"));
    ASSERT_EQ(groups.items.size(), 1);
    EXPECT_EQ(groups.items[0].providerId, std::nullopt) << "a blank provider id is absent";
    EXPECT_EQ(groups.items[0].conversationRemark, std::nullopt);
    EXPECT_FALSE(groups.hasMore);
}

TEST_F(ConversationPreferenceRepositoryTest, ABadCursorFailsBeforeAnyRequest)
{
    // An empty text is a bad cursor and not the same as none. The last entry is a full-width digit
    // one, which a test for Unicode digits would let through.
    for (const char *cursor : {"0", "01", "abc", "", "-3", "１"}) {
        try {
            // The task is not awaited, so the error has to leave the call itself. An exception
            // kept inside the task would reach ADD_FAILURE instead.
            auto task = repository.fetch(QString::fromUtf8(cursor), Type::c2c);
            ADD_FAILURE() << "accepted " << cursor;
        } catch (const ArgumentError &e) {
            EXPECT_EQ(e.name(), QStringLiteral("cursor"));
            EXPECT_EQ(e.message(), QStringLiteral("必须为正整数"));
            EXPECT_EQ(e.value(), QString::fromUtf8(cursor));
        }
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ConversationPreferenceRepositoryTest, IdsMustRiseFromTheCursorAsIntegersOfAnySize)
{
    // 24 digits do not fit in 64 bits, and a double could not tell the two ids apart. The cursor
    // has 20 digits and starts with 9, so comparing plain texts would wrongly put it above both.
    const std::string big = "123456789012345678901234"; // 24 digits
    const std::string bigger = "123456789012345678901235";
    EXPECT_EQ(fetch(page({friendItem(big), friendItem(bigger)}, false),
                    QStringLiteral("99999999999999999999"))
                  .items.size(),
              2);
    EXPECT_EQ(fetch(page({friendItem("1")}, false)).items.size(), 1);

    const QString notRising = QStringLiteral("会话偏好分页未按游标递增");
    // Equal is not rising, whether to the cursor or to the id before.
    EXPECT_EQ(refusal(page({friendItem("4")}, false), QStringLiteral("4")), notRising);
    EXPECT_EQ(refusal(page({friendItem("5"), friendItem("5")}, false)), notRising);
    // The step from 9 to 10 is right as numbers though it falls as texts; the 8 at the end is what
    // refuses the page.
    EXPECT_EQ(refusal(page({friendItem("9"), friendItem("10"), friendItem("8")}, false)),
              notRising);
    EXPECT_EQ(refusal(page({friendItem(bigger), friendItem(big)}, false)), notRising);
}

TEST_F(ConversationPreferenceRepositoryTest, TheNextCursorMustMatchHasMore)
{
    // More pages need at least one item and a cursor equal to the last id: with items 2 and 3 the
    // cursor must be "3". Without more pages there may be no cursor, even if it names the last id.
    const QString incomplete = QStringLiteral("会话偏好分页游标不完整");
    EXPECT_EQ(refusal(page(json::array(), true, "3")), incomplete);
    EXPECT_EQ(refusal(page({friendItem("2"), friendItem("3")}, true, "2")), incomplete);
    EXPECT_EQ(refusal(page({friendItem("2")}, true)), incomplete);
    EXPECT_EQ(refusal(page({friendItem("2")}, false, "2")), incomplete);
}

TEST_F(ConversationPreferenceRepositoryTest, TheEnvelopeOfAPageIsChecked)
{
    const QString malformed = QStringLiteral("会话偏好分页格式错误");
    // One item above the requested limit of 100. The ids rise from 1 to 101, so the count is the
    // only thing wrong.
    json tooMany = json::array();
    for (int i = 1; i <= 101; ++i)
        tooMany.push_back(friendItem(std::to_string(i)));
    EXPECT_EQ(refusal(page(tooMany, false)), malformed);
    EXPECT_EQ(refusal({{"items", json::object()}, {"has_more", false}}), malformed);
    EXPECT_EQ(refusal({{"items", json::array()}, {"has_more", "false"}}), malformed);
    EXPECT_EQ(refusal({{"items", json::array()}}), malformed);
    // The same empty page with cursor "3" counts as incomplete in the test above. A number or a
    // leading zero gives the format text instead, so the cursor's form is judged before its match
    // with the items.
    EXPECT_EQ(refusal(page(json::array(), true, 3)), malformed);
    EXPECT_EQ(refusal(page(json::array(), true, "03")), malformed);
}

TEST_F(ConversationPreferenceRepositoryTest, OneMalformedItemRefusesThePage)
{
    const QString badItem = QStringLiteral("会话偏好条目格式错误");
    // Types are not converted: an id must be a text without leading zeros, flags must be booleans,
    // and a version must be a whole number from 0 up. The first entry is a group item in an answer
    // for friends.
    const json broken[] = {
        friendItem("1", {{"conversation_type", "chat_group"}}),
        friendItem("1", {{"friend_user_id", 1}}),
        friendItem("01"),
        friendItem("1", {{"im_user_id", 5}}),
        friendItem("1", {{"mute_notifications", "false"}}),
        friendItem("1", {{"pinned", nullptr}}),
        friendItem("1", {{"conversation_remark", 3}}),
        friendItem("1", {{"version", -1}}),
        friendItem("1", {{"version", 1.5}}),
        friendItem("1", {{"has_preference", 1}}),
    };
    // The broken item mostly repeats id 1 of the valid one before it, yet the item error is
    // expected and not the order error: an item's form is checked before its place in the page.
    for (const json &item : broken)
        EXPECT_EQ(refusal(page({friendItem("1"), item}, false)), badItem) << item.dump();

    // An absent flag is refused like a null one; it does not default to false.
    json missing = friendItem("1");
    missing.erase("pinned");
    EXPECT_EQ(refusal(page({missing}, false)), badItem);
    EXPECT_EQ(refusal(page({json::array()}, false)), QStringLiteral("响应 data 必须是 JSON 对象"));
}

TEST_F(ConversationPreferenceRepositoryTest, AnUnsavedPreferenceMustBeAllDefaults)
{
    // The item has neither an IM id nor a remark, and both may be absent.
    const json unsaved{{"friend_user_id", "1"},   {"mute_notifications", false},
                       {"pinned", false},         {"version", 0},
                       {"has_preference", false}, {"conversation_type", "c2c"}};
    EXPECT_FALSE(fetch(page({unsaved}, false)).items[0].hasPreference);
    // Each change alone breaks the rule. An empty remark counts as a saved value, because the
    // default is no remark at all.
    const json notDefault[] = {{{"pinned", true}},
                               {{"mute_notifications", true}},
                               {{"conversation_remark", ""}},
                               {{"version", 2}}};
    for (const json &change : notDefault) {
        json item = unsaved;
        item.update(change);
        EXPECT_EQ(refusal(page({item}, false)), QStringLiteral("未保存的会话偏好必须返回默认值"))
            << change.dump();
        // The same values pass once has_preference is true, so only the contradiction with the
        // flag was refused.
        item["has_preference"] = true;
        EXPECT_EQ(fetch(page({item}, false)).items.size(), 1) << "saved, it is accepted";
    }
}

} // namespace
