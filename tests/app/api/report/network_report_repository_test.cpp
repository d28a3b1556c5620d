/*
 * Submits reports about a target, such as a post, and about a chat message, then checks the exact
 * request each one produces. Both kinds are POSTed to the same path with the caller's key in a
 * header; they differ in the body, where a message report carries a snapshot object in place of a
 * target id. Key order is read from the raw body, and values from a parsed copy.
 */
#include "app/api/client/http_client_factory.h"
#include "app/api/report/network_report_repository.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kReports = QStringLiteral("/api/v1/reports");
const QString kKey = QStringLiteral("0b7c1c8e-4f0e-4d55-9b3a-52a9d0c3e1f7");

// The ordered parse is essential: the default nlohmann::json object sorts its keys by name, which
// would hide the order they were sent in.
std::vector<std::string> keysOf(const QByteArray &body)
{
    std::vector<std::string> keys;
    const OrderedJson parsed = parseOrderedJson(body);
    for (const auto &item : parsed.items())
        keys.push_back(item.key());
    return keys;
}

// A one-to-one text message. The group id and the message sequence are not set, so the report must
// leave them out. The hash is computed from the message id, the content type and the same text
// that displayText holds.
ImMessageReportSnapshot privateText()
{
    ImMessageReportSnapshot s;
    s.providerMessageId = QStringLiteral("m-1");
    s.conversationKey = QStringLiteral("c2c:u-2");
    s.senderImUserId = QStringLiteral("u-2");
    s.contentType = QStringLiteral("text");
    s.contentHash = ImMessageReportSnapshot::contentHashOf(s.providerMessageId, s.contentType,
                                                           QStringLiteral("加我领红包"));
    // The time is fixed in UTC, so the expected "2026-05-06T07:08:09.000Z" does not depend on the
    // time zone of the machine.
    s.sentAt = QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::UTC);
    s.displayText = QStringLiteral("加我领红包");
    return s;
}

// The initialiser of repository calls build, which reads clock, server and session, so it has to
// stay below them.
class NetworkReportRepositoryTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("access-1", "refresh-1")};
    NetworkReportRepository repository{std::make_shared<NetworkClient>(build(), nullptr)};

    std::shared_ptr<HttpClient> build()
    {
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server.baseUrl();
        return HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options);
    }

    // Cases in a loop share one server, so the last recorded POST is the one the current case has
    // just made.
    RecordedRequest lastReport() const { return server.requestsTo("POST", kReports).last(); }
};

// The note is trimmed before sending: "  刷屏广告 " arrives without its spaces. A note of spaces alone
// becomes empty and its key is dropped, as is the key of an empty evidence list.
TEST_F(NetworkReportRepositoryTest, ATargetReportSendsItsFieldsInOrderWithTheKeyHeader)
{
    struct Case
    {
        const char *what;
        QString note;
        QStringList evidence;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"note and evidence",
         QStringLiteral("  刷屏广告 "),
         {"a1", "b2"},
         {"target_type", "target_id", "reason_code", "reason_note", "evidence_asset_ids"}},
        {"a note of spaces, no evidence",
         QStringLiteral("   "),
         {},
         {"target_type", "target_id", "reason_code"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.enqueue("POST", kReports, FakeReply::envelope(json{{"id", 5}}));
        runTask(repository.submit(c.evidence, kKey, QStringLiteral("spam"), c.note, 77,
                                  QStringLiteral("post")));
        const RecordedRequest sent = lastReport();
        EXPECT_EQ(sent.header("idempotency-key"), kKey.toUtf8());
        EXPECT_EQ(sent.header("authorization"), QByteArray("Bearer access-1"));
        EXPECT_EQ(keysOf(sent.body), c.keys);
        const json body = sent.jsonBody();
        EXPECT_EQ(body["target_type"], "post");
        // The id must be a JSON integer, not the string "77".
        EXPECT_TRUE(body["target_id"].is_number_integer());
        EXPECT_EQ(body["target_id"], 77);
        EXPECT_EQ(body["reason_code"], "spam");
        // Only the case with evidence also has a real note. In the other one both keys are absent,
        // and operator[] on a const json must not be used with a missing key.
        if (!c.evidence.isEmpty()) {
            EXPECT_EQ(body["reason_note"], "刷屏广告");
            // The extra parentheses keep the comma inside the braces from splitting the macro's
            // arguments.
            EXPECT_EQ(body["evidence_asset_ids"], (json{"a1", "b2"}));
        }
    }
}

TEST_F(NetworkReportRepositoryTest, AMessageReportCarriesTheSnapshotAndNoTargetId)
{
    // The reply carries null data, and the submission must still complete.
    server.enqueue("POST", kReports, FakeReply::envelope(nullptr));
    runTask(repository.submitMessage({QStringLiteral("e1")}, kKey, privateText(),
                                     QStringLiteral("fraud"), QStringLiteral("骗子")));
    const RecordedRequest sent = lastReport();
    EXPECT_EQ(sent.header("idempotency-key"), kKey.toUtf8());
    // The snapshot comes last, after the same reason and evidence fields that a target report
    // uses.
    EXPECT_EQ(keysOf(sent.body),
              (std::vector<std::string>{"target_type", "reason_code", "reason_note",
                                        "evidence_asset_ids", "im_message_ref"}));
    const json body = sent.jsonBody();
    EXPECT_EQ(body["target_type"], "im_message");
    EXPECT_FALSE(body.contains("target_id"));
    const json &ref = body["im_message_ref"];
    EXPECT_EQ(ref["provider_message_id"], "m-1");
    EXPECT_EQ(ref["conversation_key"], "c2c:u-2");
    EXPECT_FALSE(ref.contains("provider_group_id")) << "a private message has no group";
    EXPECT_FALSE(ref.contains("provider_message_sequence"));
    EXPECT_EQ(ref["sent_at"], "2026-05-06T07:08:09.000Z");
    EXPECT_EQ(ref["display_text"], "加我领红包");
}

// The service answers with HTTP status 400 and its own code 40001; the text from the envelope must
// reach the caller unchanged, ready to be shown.
TEST_F(NetworkReportRepositoryTest, AServiceRefusalReachesTheCallerAsItsMessage)
{
    server.on("POST", kReports,
              FakeReply::envelope(nullptr, 40001, QStringLiteral("举报原因无效"), 400));
    const ApiException e = failureOf<ApiException>(repository.submit(
        {}, kKey, QStringLiteral("spam"), QString(), 3, QStringLiteral("comment")));
    EXPECT_EQ(e.message(), QStringLiteral("举报原因无效"));
}

} // namespace
