/*
 * Runs a group capture repository against a scripted server and checks both directions: how a
 * context reply is parsed, and what a report sends and makes of its answer. Each test sets up the
 * reply before it runs the call, then looks at the returned value, the failure or the recorded
 * request. A confirmed report, an answer that confirms nothing and a refused request have to stay
 * distinguishable for the caller.
 */
#include "app/api/group_capture/group_capture_repository.h"
#include "app/core/errors/api_exception.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kEvents = QStringLiteral("/api/v1/chat-groups/7/capture-events");

class GroupCaptureRepositoryTest : public ImRestTest
{
protected:
    NetworkGroupCaptureRepository repository{client};

    // Every value is fixed because the report test compares the sent body as text. The group id 7
    // matches the path in kEvents; the expected body does not carry it.
    static GroupCaptureEvent event()
    {
        GroupCaptureEvent e;
        e.clientEventId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
        e.chatGroupId = 7;
        e.expectedMembershipId = QStringLiteral("gm_7_42");
        e.expectedImGroupBindingId = QStringLiteral("gb_7");
        e.eventType = GroupCaptureEventType::recordingVisible;
        // 1765000000123 ms is 2025-12-06 05:46:40.123 UTC, so the sent time must keep its
        // milliseconds.
        e.observedAt = QDateTime::fromMSecsSinceEpoch(1765000000123, Qt::UTC);
        e.platform = QStringLiteral("macos");
        e.detector = QStringLiteral("capture_state");
        e.captureCycleId = QStringLiteral("cycle-1");
        return e;
    }
};

TEST_F(GroupCaptureRepositoryTest, TheContextIsReadFromItsGroup)
{
    server.on("GET", QStringLiteral("/api/v1/chat-groups/7/capture-context"),
              FakeReply::envelope({{"enabled", true},
                                   {"chat_group_id", "7"},
                                   {"provider_group_id", "@TGS#7"},
                                   {"membership_id", "gm_7_42"},
                                   {"im_group_binding_id", "gb_7"},
                                   {"trusted_sender_accounts", {"bot", ""}}}));
    const GroupCaptureContext context = runTask(repository.fetchContext(7, CancellationToken()));
    EXPECT_TRUE(context.enabled);
    EXPECT_TRUE(context.isUsable());
    // The reply lists "bot" and an empty name; the empty one must not count as a trusted account.
    EXPECT_EQ(context.trustedSenderAccounts, QSet<QString>{QStringLiteral("bot")});
}

TEST_F(GroupCaptureRepositoryTest, AReportIsKeyedByItsEventAndSendsTheBodyInOrder)
{
    server.on("POST", kEvents,
              FakeReply::envelope({{"status", "accepted"},
                                   {"event_id", 981},
                                   {"client_event_id", "0f8fad5b-d9cb-469f-a165-70867728950e"}}));
    const GroupCaptureReceipt receipt =
        runTask(repository.submitEvent(event(), CancellationToken()));
    // event_id arrives as the number 981 and is kept as text. The 7 comes from the event, since
    // the reply names no group.
    EXPECT_EQ(receipt, (GroupCaptureReceipt{event().clientEventId, QStringLiteral("981"), 7}));

    const RecordedRequest &request = server.requests().first();
    // The key is the event's own id, so the same event sent again carries the same key.
    EXPECT_EQ(request.header("idempotency-key"), "0f8fad5b-d9cb-469f-a165-70867728950e");
    // Compared as text, so member order and time format both count. event() sets neither surface
    // nor protocol_version, yet both must be sent.
    EXPECT_EQ(request.body,
              R"({"client_event_id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
              R"("expected_membership_id":"gm_7_42","expected_im_group_binding_id":"gb_7",)"
              R"("event_type":"recording_visible","observed_at":"2025-12-06T05:46:40.123Z",)"
              R"("capture_cycle_id":"cycle-1","surface":"group_chat","platform":"macos",)"
              R"("detector":"capture_state","protocol_version":2})");
}

TEST_F(GroupCaptureRepositoryTest, AnAnswerThatDoesNotConfirmAcceptanceLeavesTheOutcomeUnknown)
{
    // In turn: a status other than accepted, no event id, a null event id, and a payload that is
    // not an object.
    const QList<Json> answers{
        {{"status", "queued"}, {"event_id", "e1"}},
        {{"status", "accepted"}},
        {{"status", "accepted"}, {"event_id", nullptr}},
        Json::array(),
    };
    for (const Json &answer : answers) {
        SCOPED_TRACE(answer.dump());
        server.enqueue("POST", kEvents, FakeReply::envelope(answer));
        const auto failure =
            failureOf<ApiException>(repository.submitEvent(event(), CancellationToken()));
        EXPECT_EQ(failure.type(), ApiExceptionType::invalidResponse);
        EXPECT_EQ(failure.message(), QStringLiteral("截录屏提醒受理结果无法确认"));
    }
}

TEST_F(GroupCaptureRepositoryTest, ARefusalKeepsItsHttpStatus)
{
    server.on("POST", kEvents, FakeReply::envelope(nullptr, 40901, QStringLiteral("冲突"), 409));
    // The envelope code is 40901 and the HTTP status 409; the exception must report the second.
    const auto failure =
        failureOf<ApiException>(repository.submitEvent(event(), CancellationToken()));
    EXPECT_EQ(failure.statusCode(), 409);
}

} // namespace
