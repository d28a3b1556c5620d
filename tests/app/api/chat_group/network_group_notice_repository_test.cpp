/*
 * Checks how NetworkGroupNoticeRepository turns its arguments into requests and replies into
 * results, using a fake REST server. Application and removal notices are read from one path and
 * told apart by the `section` parameter, while a decision is posted to the path of its
 * application. Bad arguments must end in an ArgumentError before a request leaves; a refusal by
 * the service must arrive as an ApiException with its status, code and message.
 */
#include "app/api/chat_group/network_group_notice_repository.h"
#include "app/utils/argument_error.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kNotices = QStringLiteral("/api/v1/me/managed-chat-group-notices");
const QString kDecision = QStringLiteral("/api/v1/chat-groups/7/join-applications/5/decisions");

class NetworkGroupNoticeRepositoryTest : public ImRestTest
{
protected:
    NetworkGroupNoticeRepository repository{client};
};

TEST_F(NetworkGroupNoticeRepositoryTest, EachSectionAsksForItsPageWithATrimmedCursor)
{
    // This one page answers the three reads below, so their replies are alike and only the
    // recorded queries tell them apart.
    server.on("GET", kNotices,
              FakeReply::envelope({{"items", Json::array({{{"id", 1}, {"nickname", "阿青"}}})},
                                   {"next_cursor", "c2"},
                                   {"has_more", true},
                                   {"total_count", 21}}));
    const auto pending = runTask(
        repository.fetchApplicationNotices(GroupNoticeSection::pending, QStringLiteral(" c1 ")));
    ASSERT_EQ(pending.items.size(), 1);
    EXPECT_EQ(pending.items[0].nickname, QStringLiteral("阿青"));
    EXPECT_EQ(pending.totalCount, 21);
    runTask(
        repository.fetchApplicationNotices(GroupNoticeSection::processed, QStringLiteral("  ")));
    // The caller names no section here; the repository itself has to send "removed".
    const auto removed = runTask(repository.fetchRemovalNotices(std::nullopt));
    EXPECT_EQ(removed.items[0].nickname, QStringLiteral("阿青"));

    const QList<RecordedRequest> sent = server.requestsTo("GET", kNotices);
    ASSERT_EQ(sent.size(), 3);
    // Gives nullopt for a parameter that was not sent, and a value, even an empty one, for one
    // that was. Reading the item's value alone would give an empty string in both cases.
    const auto value = [](const RecordedRequest &r, const char *key) {
        return r.query.hasQueryItem(QLatin1String(key))
                   ? std::optional(r.query.queryItemValue(QLatin1String(key)))
                   : std::nullopt;
    };
    EXPECT_EQ(value(sent[0], "section"), QStringLiteral("pending"));
    EXPECT_EQ(value(sent[0], "cursor"), QStringLiteral("c1"));
    // The test passes no limit, so 20 is the page size the repository sets.
    EXPECT_EQ(value(sent[0], "limit"), QStringLiteral("20"));
    EXPECT_EQ(value(sent[1], "section"), QStringLiteral("processed"));
    EXPECT_EQ(value(sent[1], "cursor"), std::nullopt) << "a blank cursor is not sent";
    EXPECT_EQ(value(sent[2], "section"), QStringLiteral("removed"));
    EXPECT_EQ(value(sent[2], "limit"), QStringLiteral("20"));
}

TEST_F(NetworkGroupNoticeRepositoryTest, WrongArgumentsFailBeforeAnythingIsSent)
{
    // `removed` is a valid enum value, so the compiler accepts it; the refusal has to happen at
    // run time. Removals have their own method.
    const auto section = thrownBy<ArgumentError>(
        repository.fetchApplicationNotices(GroupNoticeSection::removed, std::nullopt));
    ASSERT_TRUE(section);
    EXPECT_EQ(section->name(), QStringLiteral("section"));
    EXPECT_EQ(section->message(), QStringLiteral("must be an application section"));
    // "approved" is the status a reply carries; the word to send is "approve".
    const auto decision = thrownBy<ArgumentError>(
        repository.decideApplication(7, 5, QStringLiteral("approved"), QStringLiteral("k")));
    ASSERT_TRUE(decision);
    EXPECT_EQ(decision->name(), QStringLiteral("decision"));
    EXPECT_EQ(decision->message(), QStringLiteral("must be approve or reject"));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(NetworkGroupNoticeRepositoryTest, ADecisionSendsItsKeyAndFailuresPassThrough)
{
    // Queued for a single call. The conflict is queued only after this call has ended, so the two
    // decisions cannot take each other's reply.
    server.enqueue("POST", kDecision,
                   FakeReply::envelope({{"id", 5},
                                        {"user_id", 8},
                                        {"status", "approved"},
                                        {"reviewed_at", "2026-03-02T09:00:00Z"}}));
    const GroupNoticeDecisionResult result = runTask(
        repository.decideApplication(7, 5, QStringLiteral("approve"), QStringLiteral("key-1")));
    EXPECT_EQ(result.status, QStringLiteral("approved"));
    const RecordedRequest sent = server.requestsTo("POST", kDecision).first();
    // The outer parentheses keep the macro from splitting its argument at the comma inside the
    // braces. Comparing the whole body also shows that nothing but the decision is sent.
    EXPECT_EQ(sent.jsonBody(), (Json{{"decision", "approve"}}));
    EXPECT_EQ(sent.header("idempotency-key"), QByteArray("key-1"));

    server.enqueue("POST", kDecision,
                   FakeReply::envelope(nullptr, 40901, QStringLiteral("申请已处理"), 409));
    // "reject" is a valid decision, so this failure comes from the server and not from the
    // argument check.
    const auto conflict = thrownBy<ApiException>(
        repository.decideApplication(7, 5, QStringLiteral("reject"), QStringLiteral("key-2")));
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->statusCode(), 409);
    EXPECT_EQ(conflict->code(), 40901);
    EXPECT_EQ(conflict->message(), QStringLiteral("申请已处理"));
}

} // namespace
