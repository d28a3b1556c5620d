/*
 * Runs the C2C and group send-authorization repositories against scripted replies and compares
 * both the answers and the requests they send. The C2C side turns unclear permission values into a
 * refusal, while the group side raises an error when the reply does not match the group asked
 * about. Both repositories use the client of ImRestTest, and each test starts with a fresh server,
 * so request counts cover that test alone.
 */
#include "app/api/im/network_c2c_send_authorization_repository.h"
#include "app/api/im/network_group_send_authorization_repository.h"
#include "rest_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kC2cBase = QStringLiteral("/api/v1/me/c2c_send_authorizations/");
const QString kGroup7 = QStringLiteral("/api/v1/chat-groups/7/send-authorization");

class C2cSendAuthorizationTest : public ImRestTest
{
protected:
    NetworkC2cSendAuthorizationRepository repository{client};
};

TEST_F(C2cSendAuthorizationTest, ReadsCanSendStrictly)
{
    struct Case
    {
        json data;
        bool allowed;
    };
    // Among these values only true, the integer 1 and the string "1" grant permission; the string
    // "true", the float 1.0, null and a missing field read as false instead of raising an error.
    const Case cases[] = {
        {{{"can_send", true}}, true},     {{{"can_send", 1}}, true},
        {{{"can_send", "1"}}, true},      {{{"can_send", false}}, false},
        {{{"can_send", 0}}, false},       {{{"can_send", "true"}}, false},
        {{{"can_send", nullptr}}, false}, {json::object(), false},
        {{{"can_send", 1.0}}, false},
    };
    for (const Case &c : cases) {
        server.enqueue("GET", kC2cBase + "42", FakeReply::envelope(c.data));
        EXPECT_EQ(runTask(repository.canSendTo(QStringLiteral(" 42 "))), c.allowed)
            << c.data.dump();
    }
    // Nine cases must give nine requests, so an answer kept from an earlier call would show up
    // here.
    EXPECT_EQ(server.count("GET", kC2cBase + "42"), 9) << "the id is trimmed";
}

TEST_F(C2cSendAuthorizationTest, ABlankIdIsRefusedWithoutARequest)
{
    // Single and double dots are refused along with the blanks because, as a path segment, they
    // would name the base path itself or its parent; " .. " counts as ".." once trimmed.
    for (const char *id : {"", "   ", ".", " .. "})
        EXPECT_FALSE(runTask(repository.canSendTo(QString::fromLatin1(id)))) << id;
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(C2cSendAuthorizationTest, TheIdStaysOneSegmentOfThePath)
{
    // No route answers it; only where the request went matters.
    failureOf<ApiException>(repository.canSendTo(QStringLiteral("a/../b?x=1#f%2")));
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest &sent = server.requests().first();
    // The percent sign already in the id is escaped too, so "%2" becomes "%252" and the segment
    // decodes back to exactly what was passed.
    EXPECT_EQ(sent.rawPath, kC2cBase + "a%2F..%2Fb%3Fx%3D1%23f%252");
    EXPECT_TRUE(sent.rawQuery.isEmpty());
    EXPECT_EQ(sent.header("authorization"), QByteArray("Bearer access-1"));
}

TEST_F(C2cSendAuthorizationTest, AMalformedAnswerIsAFormatError)
{
    server.on("GET", kC2cBase + "42", FakeReply::envelope(json::array()));
    const auto e = failureOf<ApiException>(repository.canSendTo(QStringLiteral("42")));
    EXPECT_EQ(e.type(), ApiExceptionType::invalidResponse);
    EXPECT_EQ(e.message(), QStringLiteral("服务器返回数据格式异常"));
}

class GroupSendAuthorizationTest : public ImRestTest
{
protected:
    NetworkGroupSendAuthorizationRepository repository{client};
};

TEST_F(GroupSendAuthorizationTest, AnswersForTheGroupAskedAbout)
{
    struct Case
    {
        json data;
        std::optional<bool> enabled; // none: refused
    };
    // The numeric id may arrive as 7 or "7", but provider_group_id must match with its leading
    // space and the flag must be a JSON boolean; the string "true" is an error here, not false.
    const Case cases[] = {
        {{{"id", 7}, {"provider_group_id", " g7"}, {"read_receipts_enabled", true}}, true},
        {{{"id", "7"}, {"provider_group_id", " g7"}, {"read_receipts_enabled", false}}, false},
        {{{"id", 8}, {"provider_group_id", " g7"}, {"read_receipts_enabled", true}}, std::nullopt},
        {{{"id", 7}, {"provider_group_id", "g7"}, {"read_receipts_enabled", true}}, std::nullopt},
        {{{"id", 7}, {"provider_group_id", " g7"}, {"read_receipts_enabled", "true"}},
         std::nullopt},
        {{{"id", 7}, {"provider_group_id", " g7"}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data.dump());
        server.enqueue("GET", kGroup7, FakeReply::envelope(c.data));
        if (c.enabled) {
            EXPECT_EQ(runTask(repository.readReceiptsEnabled(7, QStringLiteral(" g7"))),
                      *c.enabled);
        } else {
            const auto e =
                failureOf<ApiException>(repository.readReceiptsEnabled(7, QStringLiteral(" g7")));
            EXPECT_EQ(e.type(), ApiExceptionType::invalidResponse);
            ASSERT_TRUE(e.causeAs<FormatException>());
            EXPECT_EQ(e.causeAs<FormatException>()->message(),
                      QStringLiteral("Invalid group send authorization"));
        }
    }
    const auto sent = server.requestsTo("GET", kGroup7);
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.first().query.queryItemValue(QStringLiteral("provider_group_id")),
              QStringLiteral(" g7"))
        << "sent as given";
}

TEST_F(GroupSendAuthorizationTest, ABadIdentityFailsBeforeAnyRequest)
{
    for (const auto &[id, group] :
         {std::pair{qint64(0), QStringLiteral("g")}, std::pair{qint64(-1), QStringLiteral("g")},
          std::pair{qint64(7), QStringLiteral("  ")}}) {
        // The call itself must throw, before its task is awaited: a task handed back would reach
        // FAIL() even if it carried the same error.
        try {
            auto task = repository.readReceiptsEnabled(id, group);
            FAIL() << "accepted " << id;
        } catch (const FormatException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid group identity"));
        }
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
