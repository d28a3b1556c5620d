/*
 * Drives the group management repository against the fake server under virtual time. A change is
 * settled by the service after it was accepted: submit posts it, waitFor polls it by id once a
 * second until it settles, is no longer wanted or has used up six reads, and retry posts to that
 * same change. The wait tests step the clock by hand, so they control when a poll falls due. The
 * others pin down how ids become path segments, how the idempotency key is derived, and how
 * pending changes and notices are passed on.
 */
#include "app/api/chat_group/group_governance_repository.h"
#include "app/api/client/request_ids.h"
#include "app/utils/argument_error.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/thrown_by.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kChanges = QStringLiteral("/api/v1/chat-groups/12/management-changes");
const QString kStillSyncing = QStringLiteral("群管理变更正在同步，请稍后刷新群设置查看结果");
const QString kNeedsRetry = QStringLiteral("群管理变更尚未同步完成，请在群设置中重试同步");

// The id is taken as Json because the tests pass text, a number and null through the same helper.
Json change(const std::string &status, Json id = "c1")
{
    return {{"id", std::move(id)}, {"status", status}, {"action", "admin"}};
}

// Sets just the two member fields that go into the submitted body and its key.
ChatGroupMember member(qint64 userId, qint64 version)
{
    return ChatGroupMember::fromJson({{"user_id", userId}, {"version", version}});
}

class GroupGovernanceRepositoryTest : public ImRestTest
{
protected:
    GroupGovernanceRepository repository{client, clock};
};

// One wait: what the change reads as at each poll, and when the caller stops
// wanting it (after that many reads have reached the server).
struct WaitCase
{
    const char *what;
    std::string given;
    std::vector<std::string> reads;
    int wantedUntilReads; // -1: always wanted
    int expectedReads;
    std::optional<std::string> returned; // the status returned, or the failure below
    QString failure;
};

TEST_F(GroupGovernanceRepositoryTest, WaitingPollsAtMostSixTimesOneSecondApart)
{
    // The rows also fix the order of checks. A change given as completed still fails when it is
    // unwanted from the start, so isWanted is asked before the status is used; a completed second
    // read is dropped once interest has ended, so it is asked after a read as well. With
    // needs_attention the wait ends at once, and the completed reply scripted behind it is not
    // fetched. The unknown status is cut off after one read, which shows that it neither completes
    // the wait nor asks for a retry.
    const std::vector<WaitCase> cases = {
        {"already completed: no request", "completed", {}, -1, 0, "completed", {}},
        {"needs attention as given: no request", "needs_attention", {}, -1, 0, {}, kNeedsRetry},
        {"pending six times",
         "pending",
         {"pending", "syncing", "pending", "pending", "pending", "pending"},
         -1,
         6,
         {},
         kStillSyncing},
        {"completes on the sixth read",
         "pending",
         {"pending", "pending", "pending", "pending", "pending", "completed"},
         -1,
         6,
         "completed",
         {}},
        {"turns to needs attention: stops at once",
         "pending",
         {"pending", "needs_attention", "completed"},
         -1,
         2,
         {},
         kNeedsRetry},
        {"completes on the third read",
         "pending",
         {"pending", "pending", "completed"},
         -1,
         3,
         "completed",
         {}},
        {"no longer wanted: even a completed change is not returned",
         "pending",
         {"pending", "completed"},
         2,
         2,
         {},
         kStillSyncing},
        {"not wanted from the start", "completed", {}, 0, 0, {}, kStillSyncing},
        {"an unknown status counts as pending", "", {"weird"}, 1, 1, {}, kStillSyncing},
    };
    int index = 0;
    for (const WaitCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A change id of its own per case, so its reads are counted apart.
        const std::string id = "c" + std::to_string(++index);
        const QString path = kChanges + QStringLiteral("/") + QString::fromStdString(id);
        // Counts the polls of this case. When the scripted reads run out the server goes on
        // answering pending, so a poll too many shows up as a wrong count and not as a failed
        // request.
        int served = 0;
        server.on("GET", path, [&](const RecordedRequest &) {
            const std::string status =
                served < int(c.reads.size()) ? c.reads[served] : std::string("pending");
            ++served;
            return FakeReply::envelope(change(status, id));
        });
        int asked = 0;
        // Interest depends on reads served, not on time. With a limit of 2 the answer is true
        // while none or one has been served and false from the second on; a limit of 0 is false at
        // the first question.
        const auto isWanted = [&] {
            ++asked;
            return c.wantedUntilReads < 0 || served < c.wantedUntilReads;
        };
        TaskProbe<Json> probe(repository.waitFor(12, change(c.given, id), isWanted));
        // Each pass moves one second in two steps, 999 ms and then 1 ms. That bounds the delay
        // from both sides: no read may arrive in the first step, and at most one in the second.
        while (!probe.done()) {
            const int readsBefore = served;
            const int askedBefore = asked;
            advance(std::chrono::milliseconds(999));
            ASSERT_EQ(served, readsBefore) << "no read before a full second";
            ASSERT_FALSE(probe.done());
            advance(std::chrono::milliseconds(1));
            // The poll's answer is in once the next round asked again.
            ASSERT_TRUE(waitUntil([&] { return probe.done() || asked >= askedBefore + 2; }));
            ASSERT_LE(served, readsBefore + 1);
        }
        EXPECT_EQ(served, c.expectedReads);
        EXPECT_EQ(server.count("GET", path), c.expectedReads);
        if (c.returned) {
            EXPECT_EQ(probe.value().at("status"), *c.returned);
        } else {
            // The probe rethrows the failure of the wait here. Giving up and needing attention are
            // both business errors, so only the message tells them apart.
            try {
                probe.value();
                ADD_FAILURE() << "the wait should fail";
            } catch (const ApiException &e) {
                EXPECT_EQ(e.type(), ApiExceptionType::business);
                EXPECT_EQ(e.message(), c.failure);
            }
        }
    }
}

TEST_F(GroupGovernanceRepositoryTest, AChangeIdStaysOneSegmentOfTheGroupsPath)
{
    struct Case
    {
        const char *what;
        Json id;
        QString decoded; // the last segment as the server decodes it
        QString encoded; // as sent
    };
    // Each id has to stay a single segment. For "../../me" the slashes become %2F, giving
    // "..%2F..%2Fme", so no segment is a bare "..". A percent sign is encoded too: "%2F" goes out
    // as "%252F" and is decoded once, back to "%2F". Outer blanks are trimmed while the inner one
    // becomes %20.
    for (const Case &c : {
             Case{"a slash", "a/b", "a/b", "a%2Fb"},
             Case{"dot segments and a slash", "../../me", "../../me", "..%2F..%2Fme"},
             Case{"a query", "x?y=1", "x?y=1", "x%3Fy%3D1"},
             Case{"a fragment", "z#w", "z#w", "z%23w"},
             Case{"an encoded slash stays text", "%2F", "%2F", "%252F"},
             Case{"blanks around", " id 7 ", "id 7", "id%207"},
             Case{"a number", 42, "42", "42"},
         }) {
        SCOPED_TRACE(c.what);
        const QString path = kChanges + QLatin1Char('/') + c.decoded;
        // Replies are registered under the decoded path. The raw path is compared separately
        // below, since decoded text cannot tell an encoded slash from a real separator.
        server.on("GET", path, FakeReply::envelope(change("completed", c.id)));
        server.on("POST", path + QStringLiteral("/retry"),
                  FakeReply::envelope(change("pending", c.id)));

        int asked = 0;
        TaskProbe<Json> probe(repository.waitFor(12, change("pending", c.id), [&asked] {
            ++asked;
            return true;
        }));
        advance(std::chrono::seconds(1));
        ASSERT_TRUE(waitUntil([&] { return probe.done(); }));
        EXPECT_EQ(probe.value().at("status"), "completed");
        const Json retried = runTask(repository.retry(12, jsonValueText(c.id)));
        EXPECT_EQ(retried.at("status"), "pending");

        ASSERT_GE(server.requests().size(), 2);
        // Requests add up over the cases, so this case's pair is taken from the end: the read,
        // then the retry.
        const RecordedRequest &read = server.requests()[server.requests().size() - 2];
        const RecordedRequest &retry = server.requests().last();
        EXPECT_EQ(read.rawPath.toStdString(),
                  (kChanges + QLatin1Char('/') + c.encoded).toStdString());
        EXPECT_EQ(read.path.toStdString(), path.toStdString());
        EXPECT_TRUE(read.rawQuery.isEmpty());
        EXPECT_EQ(retry.rawPath,
                  kChanges + QLatin1Char('/') + c.encoded + QStringLiteral("/retry"));
        EXPECT_TRUE(retry.body.isEmpty());
    }
}

TEST_F(GroupGovernanceRepositoryTest, AChangeWithoutAUsableIdIsNeitherReadNorRetried)
{
    // Encoding cannot help with "." and "..": dots are left as they are by percent-encoding, and
    // such segments are resolved as path navigation. They are therefore refused along with empty,
    // blank and null ids.
    for (const Json &id : {Json(""), Json("  "), Json("."), Json(".."), Json()}) {
        SCOPED_TRACE(id.dump());
        TaskProbe<Json> probe(repository.waitFor(12, change("pending", id), [] { return true; }));
        advance(std::chrono::seconds(1));
        ASSERT_TRUE(waitUntil([&] { return probe.done(); }));
        try {
            probe.value();
            ADD_FAILURE() << "a change without an id cannot be read";
        } catch (const ApiException &e) {
            // The same bad id is blamed on different sides: in waitFor it came with the service's
            // change, so the response is invalid, while in retry it is the caller's argument.
            EXPECT_EQ(e.type(), ApiExceptionType::invalidResponse);
        }
        const auto refused = thrownBy<ArgumentError>(repository.retry(12, jsonValueText(id)));
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->name(), QStringLiteral("changeId"));
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(GroupGovernanceRepositoryTest, SubmittingTheSameChangeRepeatsItsKey)
{
    server.on("POST", kChanges, FakeReply::envelope(change("pending")));
    // Submits once and returns the key of that request. A missing header reads as empty bytes,
    // which the comparison with the derived key would expose.
    const auto keyOf = [this](const ChatGroupMember &target, const QString &action) {
        runTask(repository.submit(12, target, action));
        return server.requests().last().header("idempotency-key").value_or(QByteArray());
    };
    const QByteArray first = keyOf(member(3, 5), QStringLiteral("admin"));
    // The key is built from group, user, member version and action, here governance:12:3:5:admin,
    // with no random part. Repeating a submission whose outcome is unknown thus sends the same
    // key, while changing the version, the action or the member gives a different one.
    EXPECT_EQ(first, RequestIds::stable(QStringLiteral("governance:12:3:5:admin")).toUtf8());
    // Compared as bytes, so the order of the fields counts as well as their values.
    EXPECT_EQ(server.requests().last().body,
              QByteArray(R"({"target_user_id":3,"member_version":5,"action":"admin"})"));
    EXPECT_EQ(keyOf(member(3, 5), QStringLiteral("admin")), first) << "after an unknown outcome";
    EXPECT_NE(keyOf(member(3, 6), QStringLiteral("admin")), first) << "a newer member version";
    EXPECT_NE(keyOf(member(3, 5), QStringLiteral("member")), first);
    EXPECT_NE(keyOf(member(4, 5), QStringLiteral("admin")), first);
    EXPECT_EQ(keyOf(member(3, 5), QStringLiteral("transfer")),
              RequestIds::stable(QStringLiteral("governance:12:3:5:transfer")).toUtf8());
}

TEST_F(GroupGovernanceRepositoryTest, ReadsAndNoticesPassTheServiceAnswerThrough)
{
    // Three replies are queued for one path and used in order: a change, null data and a refusal.
    // Null is a valid answer and is returned as null Json, whereas the 403 throws with the
    // service's message.
    server.enqueue("GET", kChanges + QStringLiteral("/pending"),
                   FakeReply::envelope(change("pending", 9)));
    server.enqueue("GET", kChanges + QStringLiteral("/pending"), FakeReply::envelope(nullptr));
    server.enqueue("GET", kChanges + QStringLiteral("/pending"),
                   FakeReply::envelope(nullptr, 40301, QStringLiteral("无权查看"), 403));
    EXPECT_EQ(runTask(repository.pending(12)).at("id"), 9);
    EXPECT_TRUE(runTask(repository.pending(12)).is_null()) << "nothing pending";
    const auto denied = thrownBy<ApiException>(repository.pending(12));
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->message(), QStringLiteral("无权查看"));

    const Json page = {{"items", Json::array({{{"id", 1}}})}, {"has_more", false}};
    server.on("GET", "/api/v1/me/group-management-notices", FakeReply::envelope(page));
    server.on("POST", "/api/v1/me/group-management-notices/read", FakeReply::envelope(nullptr));
    // The page is returned as the service sent it, has_more included. Without a cursor there is no
    // query at all; with one, the text is trimmed before it is sent as before.
    EXPECT_EQ(runTask(repository.notices(std::nullopt)), page);
    EXPECT_TRUE(server.requests().last().rawQuery.isEmpty());
    runTask(repository.notices(QStringLiteral(" 31 ")));
    EXPECT_EQ(server.requests().last().query.queryItemValue(QStringLiteral("before")),
              QStringLiteral("31"));
    runTask(repository.markRead({4, 5}));
    EXPECT_EQ(server.requests().last().body, QByteArray(R"({"ids":[4,5]})"));
}

} // namespace
