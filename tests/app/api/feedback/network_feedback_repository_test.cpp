/*
 * Covers sending feedback and reading back the ticket. A submission goes to the plain endpoint or,
 * with diagnostics, to the legal-bound one, which needs a proof of consent beside the form. A
 * reply becomes a ticket when its id, status and time are all usable, and a FormatException
 * otherwise; a refusal by the service stays an ApiException. The fixture notes the proofs asked
 * for, so a test can check when one was needed.
 */
#include "app/api/client/http_client_factory.h"
#include "app/api/feedback/network_feedback_repository.h"
#include "app/core/errors/format_exception.h"
#include "app/models/legal/legal_errors.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kPlain = QStringLiteral("/api/v1/feedback");
const QString kDiagnostics = QStringLiteral("/api/v2/feedback/diagnostics");
// Serves as idempotency key and, with diagnostics, also as the event id of the consent.
const QString kKey = QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f");

// Takes the id as json so that a case can put in text, a fraction or a negative number.
json ticket(json id = 12)
{
    return json{{"id", id}, {"status", "pending"}, {"created_at", "2026-01-02T03:04:05Z"}};
}

class NetworkFeedbackRepositoryTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("access-1", "refresh-1")};
    // build() reads clock, server and session, so these stay declared above client.
    std::shared_ptr<NetworkClient> client = std::make_shared<NetworkClient>(build(), nullptr);
    QList<std::pair<QString, QString>> proofsAsked;

    std::shared_ptr<HttpClient> build()
    {
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server.baseUrl();
        return HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options);
    }

    // The returned function captures the fixture and must not outlive it. It notes each call and
    // echoes purpose and event id in the proof, which lets the body check show that both were
    // passed on.
    PurposeProofSource proofs()
    {
        return [this](const QString &purpose, const QString &eventId) {
            proofsAsked.append({purpose, eventId});
            OrderedJson proof = OrderedJson::object();
            proof["event_id"] = toStdString(eventId);
            proof["purpose"] = toStdString(purpose);
            proof["legal_proof"] = "proof-of-test";
            return proof;
        };
    }

    NetworkFeedbackRepository repository() { return NetworkFeedbackRepository(client, proofs()); }

    static FeedbackSubmission submission()
    {
        FeedbackSubmission s;
        // The outer spaces are part of the test: the expected bodies hold the content without
        // them.
        s.content = QStringLiteral("  页面加载太慢，希望优化一下  ");
        s.type = FeedbackType::productSuggestion;
        s.evidenceAssetIds = {QStringLiteral("a1"), QStringLiteral("b2")};
        s.idempotencyKey = kKey;
        return s;
    }
};

TEST_F(NetworkFeedbackRepositoryTest, SendsTheFormWithItsKeyToThePlainOrTheLegalBoundEndpoint)
{
    struct Case
    {
        const char *what;
        std::optional<QString> phone;
        bool diagnostics;
        QString path;
        json contact; // the contact members, or null for none
    };
    // A blank phone counts as none, and a given one is trimmed and paired with +86. The
    // diagnostics flag, not the phone, decides the path.
    const Case cases[] = {
        {"no phone", std::nullopt, false, kPlain, nullptr},
        {"a blank phone", QStringLiteral("   "), false, kPlain, nullptr},
        {"a phone", QStringLiteral(" 13800138000 "), false, kPlain,
         json{{"contact_phone_country_code", "+86"}, {"contact_phone", "13800138000"}}},
        {"diagnostics", QStringLiteral("13900139000"), true, kDiagnostics,
         json{{"contact_phone_country_code", "+86"}, {"contact_phone", "13900139000"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.enqueue("POST", c.path, FakeReply::envelope(ticket()));
        FeedbackSubmission s = submission();
        s.contactPhone = c.phone;
        s.includeDiagnostics = c.diagnostics;
        auto repo = repository();
        EXPECT_EQ(runTask(repo.submit(s)).id, 12);

        // Three cases share the plain path, so the newest request there is the one this case sent.
        const RecordedRequest sent = server.requestsTo("POST", c.path).last();
        EXPECT_EQ(sent.header("idempotency-key"), kKey.toUtf8());
        EXPECT_EQ(sent.header("authorization"), QByteArray("Bearer access-1"));
        json request{{"feedback_type", "product_suggestion"},
                     {"content", "页面加载太慢，希望优化一下"},
                     {"evidence_asset_ids", {"a1", "b2"}}};
        // A null contact stands for a body without the two contact keys, not for keys with null
        // values.
        if (!c.contact.is_null())
            request.update(c.contact);
        // The legal-bound body nests the same form under request and puts the proof beside it as
        // consent. Parsed JSON is compared here, so key order does not matter.
        if (c.diagnostics) {
            EXPECT_EQ(sent.jsonBody(), (json{{"request", request},
                                             {"consent",
                                              {{"event_id", kKey.toStdString()},
                                               {"purpose", "diagnostic_feedback"},
                                               {"legal_proof", "proof-of-test"}}}}));
        } else {
            EXPECT_EQ(sent.jsonBody(), request);
        }
    }
    EXPECT_EQ(proofsAsked,
              (QList<std::pair<QString, QString>>{{QStringLiteral("diagnostic_feedback"), kKey}}))
        << "a proof only for the feedback with diagnostics, with the key as its event";
    EXPECT_EQ(server.count("POST", kPlain), 3);
}

TEST_F(NetworkFeedbackRepositoryTest, AnAnswerWithoutAWholeTicketIsIncomplete)
{
    struct Case
    {
        const char *what;
        json data;
        std::optional<qint64> id; // nothing: the answer is refused
    };
    // Ids must be positive whole numbers, though "12" as text is read as 12; 0, -4 and 1.5 are
    // refused. The status must not be blank and created_at must parse. The last case wraps a good
    // ticket in an array, which is not unwrapped.
    const Case cases[] = {
        {"a ticket", ticket(7), 7},
        {"an id as text", ticket("12"), 12},
        {"id 0", ticket(0), std::nullopt},
        {"a negative id", ticket(-4), std::nullopt},
        {"a fractional id", ticket(1.5), std::nullopt},
        {"an id that is no number", ticket("t-12"), std::nullopt},
        {"no id", json{{"status", "pending"}, {"created_at", "2026-01-02T03:04:05Z"}},
         std::nullopt},
        {"a blank status",
         json{{"id", 3}, {"status", "  "}, {"created_at", "2026-01-02T03:04:05Z"}}, std::nullopt},
        {"no status", json{{"id", 3}, {"created_at", "2026-01-02T03:04:05Z"}}, std::nullopt},
        {"no time", json{{"id", 3}, {"status", "pending"}}, std::nullopt},
        {"a time that does not parse",
         json{{"id", 3}, {"status", "pending"}, {"created_at", "昨天"}}, std::nullopt},
        {"a list", json::array({ticket()}), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.enqueue("POST", kPlain, FakeReply::envelope(c.data));
        auto repo = repository();
        if (c.id) {
            EXPECT_EQ(runTask(repo.submit(submission())).id, *c.id);
        } else {
            // The refused shapes share one message, so the caller cannot tell from it which member
            // was wrong.
            const FormatException e = failureOf<FormatException>(repo.submit(submission()));
            EXPECT_EQ(e.message(), QStringLiteral("反馈提交响应不完整"));
        }
    }
}

TEST_F(NetworkFeedbackRepositoryTest, AServiceRefusalReachesTheCallerAsItsMessage)
{
    server.on(
        "POST", kPlain,
        FakeReply::envelope(nullptr, 40001, QStringLiteral("反馈内容需为 10 到 2000 字"), 400));
    auto repo = repository();
    // Here the service itself refuses, so the error is an ApiException of type business carrying
    // the service's text, not the FormatException for an incomplete reply.
    const ApiException e = failureOf<ApiException>(repo.submit(submission()));
    EXPECT_EQ(e.type(), ApiExceptionType::business);
    EXPECT_EQ(e.message(), QStringLiteral("反馈内容需为 10 到 2000 字"));
}

TEST_F(NetworkFeedbackRepositoryTest, WithoutAPurposeProofNothingLegalBoundIsSent)
{
    ProviderContainer container;
    // Takes the proof source from a container without overrides instead of the fixture's;
    // submitting with it ends in a LegalStateError.
    NetworkFeedbackRepository repo(client, container.read(purposeProofSourceProvider));
    FeedbackSubmission s = submission();
    s.includeDiagnostics = true;
    EXPECT_THROW(runTask(repo.submit(s)), LegalStateError);
    // The missing proof stops the submission before anything is sent, so there is no fallback to
    // the plain endpoint either.
    EXPECT_EQ(server.requests().size(), 0);
}

} // namespace
