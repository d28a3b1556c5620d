/*
 * Checks how moderation cases are looked up, either by the post they concern or by their own id.
 * The two lookups treat trouble in opposite ways: the one by post turns each failure tried here
 * into an empty result, while the one by id throws the client's ApiException. Each test scripts
 * the reply, runs the task and inspects the result or the query that was sent.
 */
#include "app/api/community/community_moderation_repository.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kList = QStringLiteral("/api/v1/me/content-dispositions");

Json caseJson(qint64 id, const char *status)
{
    return {{"id", id}, {"target_type", "post"}, {"target_id", 7}, {"status", status}};
}

class CommunityModerationRepositoryTest : public ImRestTest
{
protected:
    // `client` comes from the base class and is therefore ready before this member is initialised.
    NetworkCommunityModerationRepository repository{client};
};

TEST_F(CommunityModerationRepositoryTest, ADispositionIsTheFirstCaseAboutThePost)
{
    // Two cases concern the post; the one listed first, id 3, is taken.
    server.on("GET", kList,
              FakeReply::envelope(
                  {{"items", Json::array({caseJson(3, "platform_pending"), caseJson(2, "rejected")})}}));
    const std::optional<ModerationCase> found = runTask(repository.disposition(7));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, 3);
    EXPECT_EQ(found->status, "platform_pending");
    const RecordedRequest &sent = server.requests().last();
    EXPECT_EQ(sent.query.queryItemValue(QStringLiteral("target_type")), "post");
    EXPECT_EQ(sent.query.queryItemValue(QStringLiteral("target_id")), "7");
    // Exactly two query items, so an added parameter would fail here.
    EXPECT_EQ(sent.query.queryItems().size(), 2);
}

TEST_F(CommunityModerationRepositoryTest, ADispositionLookupThatFindsNothingOrFailsIsNothing)
{
    struct Case
    {
        const char *what;
        FakeReply reply;
    };
    // In two of these a usable case is present, behind the 5 or directly in `data`, and it is
    // still not picked up: only an object at the head of `items` counts.
    const Case cases[] = {
        {"no items", FakeReply::envelope({{"items", Json::array()}})},
        {"items is no list", FakeReply::envelope({{"items", "x"}})},
        {"the first entry is no object",
         FakeReply::envelope({{"items", Json::array({5, caseJson(2, "pending")})}})},
        {"data is a list", FakeReply::envelope(Json::array({caseJson(2, "pending")}))},
        {"a refusal", FakeReply::envelope(nullptr, 40301, QStringLiteral("无权查看"), 403)},
        {"a server failure", FakeReply::raw(500)},
        {"not JSON", FakeReply::raw(200, "<html>", "text/html")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.enqueue("GET", kList, c.reply);
        EXPECT_EQ(runTask(repository.disposition(7)), std::nullopt);
    }
}

TEST_F(CommunityModerationRepositoryTest, ACaseByIdDecodesOrFailsWithTheClientsError)
{
    // The id comes as text and the target fields are absent, yet the case decodes with the number
    // 15.
    server.on("GET", kList + QStringLiteral("/15"),
              FakeReply::envelope({{"id", "15"}, {"status", "confirmed"}}));
    const ModerationCase found = runTask(repository.dispositionById(15));
    EXPECT_EQ(found.id, 15);
    EXPECT_EQ(found.statusLabel(), "平台已确认下架");

    // The envelope itself reports success, so the failure arises while decoding; the
    // FormatException is kept as the cause.
    server.on("GET", kList + QStringLiteral("/16"), FakeReply::envelope("text"));
    const std::optional<ApiException> malformed =
        thrownBy<ApiException>(repository.dispositionById(16));
    ASSERT_TRUE(malformed);
    const std::optional<FormatException> cause = malformed->causeAs<FormatException>();
    ASSERT_TRUE(cause);
    EXPECT_EQ(cause->message(), QStringLiteral("响应 data 必须是 JSON 对象"));

    // For a refusal by the service, its own status and message reach the caller.
    server.on("GET", kList + QStringLiteral("/17"),
              FakeReply::envelope(nullptr, 40401, QStringLiteral("处置记录不存在"), 404));
    const std::optional<ApiException> missing =
        thrownBy<ApiException>(repository.dispositionById(17));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->statusCode(), 404);
    EXPECT_EQ(missing->message(), QStringLiteral("处置记录不存在"));
}

} // namespace
