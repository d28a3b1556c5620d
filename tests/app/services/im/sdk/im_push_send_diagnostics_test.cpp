/*
 * Checks the tracing wrapped around a message send: it writes one record before the send and one
 * after it, and hands the send's own result or exception back untouched. The fixture collects the
 * records in a list and fakes the send with small coroutines. Two rules run through the tests: no
 * user or group id may show up in a record, and no trouble with recording may alter the send.
 */
#include "app/services/im/sdk/im_offline_push.h"
#include "app/services/im/sdk/im_push_send_diagnostics.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace orvat;
using namespace orvat::test;

namespace {

using Result = ImPushSendDiagnostics::SendResult;

QCoro::Task<Result> answer(Result result)
{
    co_return result;
}

// The co_return after the throw is never reached, but it makes this function a coroutine. Without
// it the exception would leave the call itself instead of travelling inside the task to whoever
// awaits it.
QCoro::Task<Result> explode()
{
    throw std::runtime_error("transport broke");
    co_return Result{};
}

Result sentMessage(int code, const QString &desc)
{
    Result result;
    result.code = code;
    result.desc = desc;
    result.data = V2TimMessage(Json{{"message_msg_id", "srv-1"}});
    return result;
}

class PushSendDiagnosticsTest : public ::testing::Test
{
protected:
    // Declaration order matters in this fixture. The clock has to exist before enabled is built
    // from it, records has to outlive the sink that appends to it, and push is computed from
    // toBob.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    QList<OrderedJson> records;
    ImPushSendDiagnostics enabled{true, [this](const OrderedJson &r) { records << r; }, clock};
    const ImConversationKey toBob{ImConversationKind::c2c, QStringLiteral("bob")};
    const OfflinePushInfo push =
        ImOfflinePushSpec::forOutgoingMessage(toBob, QStringLiteral("alice")).toOfflinePushInfo();

    Result trace(ImPushSendDiagnostics &diagnostics, ImPushSendDiagnostics::Send send,
                 const ImConversationKey &key)
    {
        return runTask(diagnostics.trace(QStringLiteral("local-1"), 1, key, push, std::move(send),
                                         QStringLiteral("alice")));
    }
};

TEST_F(PushSendDiagnosticsTest, SwitchedOffItOnlyRunsTheSend)
{
    bool wrote = false;
    ImPushSendDiagnostics off{false, [&](const OrderedJson &) { wrote = true; }, clock};
    const Result result = trace(
        off, [] { return answer(sentMessage(0, {})); }, toBob);
    EXPECT_EQ(result.data->msgID(), QStringLiteral("srv-1"));
    EXPECT_FALSE(wrote);
    // The factory for clients must also come out switched off here, so tracing takes a deliberate
    // step.
    EXPECT_FALSE(ImPushSendDiagnostics::forClient(Logger(), clock)->enabled());
}

TEST_F(PushSendDiagnosticsTest, SwitchedOnItWritesStartAndResultWithoutIdentities)
{
    // The description contains bob on purpose. Text from the service may quote an id anywhere, so
    // the record has to mask sdk_desc as a whole.
    const Result result = trace(
        enabled, [] { return answer(sentMessage(0, QStringLiteral("ok for bob"))); }, toBob);
    EXPECT_EQ(result.code, 0);
    ASSERT_EQ(records.size(), 2);

    const OrderedJson &start = records[0];
    EXPECT_EQ(start["phase"], "send_start");
    // The correlation joins the clock's microseconds to a running number. Virtual time stands
    // still during the trace, so the value can be worked out afterwards, and the result record
    // must repeat it to be matched with its start.
    EXPECT_EQ(start["correlation"], std::to_string(clock->epochMicros()) + "-1");
    EXPECT_EQ(start["sender_im_user_id"], "[redacted]");
    EXPECT_EQ(start["recipient_im_user_id"], "[redacted]");
    EXPECT_FALSE(start.contains("provider_group_id"));
    EXPECT_EQ(start["conversation_kind"], "c2c");
    EXPECT_EQ(start["element_type"], 1);
    EXPECT_EQ(start["created_message_id"], "local-1");
    EXPECT_EQ(start["online_user_only"], false);
    EXPECT_EQ(start["offline_push"]["title"], "Sorv");
    EXPECT_EQ(start["offline_push"]["route"],
              OrderedJson::parse(R"({"status":"parsed","version":2,"type":"im.conversation",)"
                                 R"("kind":"c2c","provider_target_id":"[redacted]",)"
                                 R"("recipient_im_user_id":"[redacted]"})"));
    EXPECT_EQ(start["timestamp"], "2026-01-01T00:00:00.000Z");

    const OrderedJson &done = records[1];
    EXPECT_EQ(done["phase"], "send_result");
    EXPECT_EQ(done["correlation"], start["correlation"]);
    EXPECT_EQ(done["sdk_code"], 0);
    EXPECT_EQ(done["sdk_desc"], "[redacted]");
    EXPECT_EQ(done["message_id"], "srv-1");
    EXPECT_EQ(done["has_message"], true);

    // Searches the raw bytes of both records, which also catches an id in a field that the checks
    // above don't name.
    const QByteArray text = toJsonBytes(start) + toJsonBytes(done);
    EXPECT_FALSE(text.contains("alice"));
    EXPECT_FALSE(text.contains("bob"));
}

TEST_F(PushSendDiagnosticsTest, AThrowingSendIsRecordedAndRethrownUnchanged)
{
    const ImConversationKey group{ImConversationKind::group, QStringLiteral("g1")};
    try {
        trace(
            enabled, [] { return explode(); }, group);
        FAIL() << "the send's error was lost";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "transport broke");
    }
    ASSERT_EQ(records.size(), 2);
    // A send that throws still gets its second record, with a phase of its own and the same
    // correlation, so a start without an outcome is not left behind.
    EXPECT_EQ(records[1]["phase"], "send_exception");
    EXPECT_EQ(records[1]["provider_group_id"], "[redacted]");
    EXPECT_EQ(records[1]["correlation"], std::to_string(clock->epochMicros()) + "-1");
}

TEST_F(PushSendDiagnosticsTest, AFailingSinkNeverChangesTheSend)
{
    // This sink throws on every record. The caller must still get code 20003, the send's own
    // answer, and not see "disk full".
    ImPushSendDiagnostics broken{
        true, [](const OrderedJson &) { throw std::runtime_error("disk full"); }, clock};
    const Result result = trace(
        broken, [] { return answer(sentMessage(20003, {})); }, toBob);
    EXPECT_EQ(result.code, 20003);
}

TEST(PushRouteSummary, DescribesTheExtensionWithoutIdentities)
{
    struct Case
    {
        std::optional<QString> ext;
        const char *status;
    };
    // The status depends on how far the text can be read. Missing or empty is "absent", and JSON
    // that is not our type is "unsupported". Our type with no conversation or an unknown kind is
    // "invalid", while a known kind is enough for "parsed" even without a target.
    const Case cases[] = {
        {std::nullopt, "absent"},
        {QString(), "absent"},
        {QString(4097, QLatin1Char(' ')), "invalid"},
        {QStringLiteral("{oops"), "invalid"},
        {QStringLiteral("[1]"), "unsupported"},
        {QStringLiteral(R"({"type":"other"})"), "unsupported"},
        {QStringLiteral(R"({"type":"im.conversation"})"), "invalid"},
        {QStringLiteral(R"({"type":"im.conversation","conversation":{"kind":"room"}})"), "invalid"},
        {QStringLiteral(R"({"type":"im.conversation","conversation":{"kind":"group"}})"), "parsed"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImPushSendDiagnostics::routeSummary(c.ext)["status"], c.status)
            << (c.ext ? c.ext->left(40).toStdString() : "none");
    const auto group = ImPushSendDiagnostics::routeSummary(
        QStringLiteral(R"({"v":"1","type":"im.conversation","conversation":{"kind":"group"}})"));
    // A version given as the string "1" is not converted to a number, and a missing target is not
    // masked: both come out as null, so the summary does not suggest values that were not there.
    EXPECT_TRUE(group["version"].is_null());
    EXPECT_TRUE(group["provider_target_id"].is_null());
}

} // namespace
