// Feedback against the stand-in: the client's repositories as the help page
// uses them, and every field of both endpoints checked.

#include "app/api/client/http_client_factory.h"
#include "app/api/feedback/network_feedback_repository.h"
#include "app/api/media/image_upload_repository.h"
#include "app/services/legal/legal_runtime.h"
#include "tests/standin/standin_fixture.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/test_engine.h"

#include <QBuffer>
#include <QImage>
#include <QUuid>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kPlain = QStringLiteral("/api/v1/feedback");
const QString kDiagnostics = QStringLiteral("/api/v2/feedback/diagnostics");

// Serves both as idempotency key and as event id.
QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Encodes a small image in memory. Each call paints the same picture, so uploads differ by their
// asset id and not by what they show.
QByteArray png()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(0x1E, 0x5E, 0x44));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Offers two ways to the endpoints: the app's own client with its repositories, and raw requests
// that can carry bodies and headers the client would not send. Assets can also be placed in the
// world directly, without an upload.
class StandinFeedback : public StandinFixture
{
protected:
    // Declared before the legal runtime, whose preferences use its messenger. Members are
    // destroyed in reverse order, so the engine goes last.
    TestEngine engine;
    std::shared_ptr<LegalRuntime> legal;

    void SetUp() override
    {
        StandinFixture::SetUp();
        legal = LegalRuntime::create(Preferences(engine.messenger()), clock, readApplicationAsset);
        // Loading and accepting each run to their end, in this order, so that a test starts with
        // the documents accepted and can ask for proofs at once.
        runTask(legal->load());
        runTask(legal->accept());
    }

    // A REST client of the app, signed in as `session`.
    std::shared_ptr<NetworkClient> clientOf(const SignedIn &session, FakeSession &tokens)
    {
        // The session is put into the store before the client is built on it. The caller owns the
        // tokens and should declare them before the client, so that they outlive it.
        tokens.signIn(AuthTokenSnapshot{session.accessToken, session.refreshToken,
                                        QStringLiteral("entry_home"), session.userId});
        AppClientOptions options;
        // Puts the client on the test's virtual clock instead of real time.
        options.clock = clock;
        options.baseUrl = server->apiBaseUrl();
        return std::make_shared<NetworkClient>(
            HttpClientFactory::buildAppClient(QStringLiteral("orvat-1-ff"), tokens.store(),
                                              options),
            nullptr);
    }

    PurposeProofSource legalProofs()
    {
        // The closure holds its own shared pointer, so the runtime lives as long as the source
        // does. The event id is passed through unchanged, which lets the consent be tied to one
        // particular feedback.
        return [runtime = legal](const QString &purpose, const QString &eventId) {
            return runtime->purposeProof(purpose, true, eventId);
        };
    }

    QString evidenceOf(const SignedIn &session,
                       const QString &purpose = QStringLiteral("feedback_evidence"))
    {
        // Skips the upload endpoint and stores the asset for the given account. With another
        // purpose or another session it yields assets that the feedback endpoint has to refuse.
        return world().media.add(session.userId.toLongLong(), purpose, QStringLiteral("image/png"),
                                 png(), clock->epochMillis());
    }

    HttpResult post(const QString &path, const json &body, const QString &token, const QString &key)
    {
        StandinHttp::Headers headers{{"Content-Type", "application/json"},
                                     {"Authorization", "Bearer " + token.toLatin1()}};
        // A null key leaves the header out altogether. An empty string that is not null would
        // still send the header, so a test for a missing key must pass QString().
        if (!key.isNull())
            headers.append({"Idempotency-Key", key.toLatin1()});
        return http->send("POST", path, QByteArray::fromStdString(body.dump()), headers);
    }
};

TEST_F(StandinFeedback, TheClientsFeedbackOpensOneTicketPerKey)
{
    const SignedIn session = signIn(kCompletePhone);
    FakeSession tokens;
    const auto client = clientOf(session, tokens);
    NetworkImageUploadRepository uploads(*client);
    QStringList evidence;
    // Two uploads of the same picture have to give two asset ids, because a list naming one asset
    // twice is refused.
    for (int i = 0; i < 2; ++i) {
        const UploadedImage image = runTask(
            uploads.uploadImage(png(), QStringLiteral("shot.png"), QStringLiteral("image/png"),
                                QStringLiteral("feedback_evidence")));
        evidence << image.requireAssetId();
    }

    NetworkFeedbackRepository feedback(client, legalProofs());
    FeedbackSubmission form;
    // The spaces at both ends are deliberate: the stored content is compared without them further
    // down.
    form.content = QStringLiteral("  聊天页面偶尔加载很慢，希望优化  ");
    form.contactPhone = QStringLiteral("13800138000");
    form.evidenceAssetIds = evidence;
    form.type = FeedbackType::serviceSuggestion;
    form.idempotencyKey = uuid();
    const qint64 first = runTask(feedback.submit(form)).id;
    EXPECT_GT(first, 0);
    // Nothing in the form changed, key included, so this counts as a retry: the id is the same and
    // the account still has one ticket.
    EXPECT_EQ(runTask(feedback.submit(form)).id, first) << "a retry gets the same ticket";
    EXPECT_EQ(world().feedback.countFor(session.userId.toLongLong()), 1);
    const auto stored = world().feedback.byKey(session.userId.toLongLong(), form.idempotencyKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->content, QStringLiteral("聊天页面偶尔加载很慢，希望优化"));
    EXPECT_EQ(stored->feedbackType, QStringLiteral("service_suggestion"));
    EXPECT_EQ(stored->contactPhone, QStringLiteral("13800138000"));

    // Same key, longer content. That is no retry but a conflict: 409 with code 40901, and the
    // count stays at one because the refused form leaves nothing behind.
    FeedbackSubmission changed = form;
    changed.content += QStringLiteral("。补充一句");
    const ApiException refused = failureOf<ApiException>(feedback.submit(changed));
    EXPECT_EQ(refused.statusCode(), 409);
    EXPECT_EQ(refused.code(), 40901);
    EXPECT_EQ(refused.message(), QStringLiteral("该 Idempotency-Key 已用于另一份反馈，请重新提交"));
    EXPECT_EQ(world().feedback.countFor(session.userId.toLongLong()), 1);

    // With diagnostics: the legal-bound endpoint, its consent on the account.
    FeedbackSubmission withDiagnostics = form;
    // A new key is needed, since the content differs from the first ticket and the old key would
    // be refused as a conflict.
    withDiagnostics.idempotencyKey = uuid();
    withDiagnostics.includeDiagnostics = true;
    withDiagnostics.content += QStringLiteral("\n\n诊断信息：\n版本：1.0.3");
    const qint64 second = runTask(feedback.submit(withDiagnostics)).id;
    EXPECT_GT(second, first);
    EXPECT_TRUE(world()
                    .feedback.byKey(session.userId.toLongLong(), withDiagnostics.idempotencyKey)
                    ->withDiagnostics);
    // Sending the feedback also recorded its consent. It is the newest record, and its event id is
    // the idempotency key, so one value links ticket and consent.
    const HttpResult history = http->get("/api/v2/me/legal-consents", session.accessToken);
    EXPECT_EQ(history.data()["items"][0]["purpose"], "diagnostic_feedback");
    EXPECT_EQ(history.data()["items"][0]["event_id"], withDiagnostics.idempotencyKey.toStdString());
}

TEST_F(StandinFeedback, EveryFieldIsChecked)
{
    const SignedIn session = signIn(kCompletePhone);
    const SignedIn other = signIn(kNewcomerPhone);
    // One asset that fits, one with the wrong purpose and one owned by somebody else; the last two
    // exist but may not be attached.
    const QString mine = evidenceOf(session);
    const QString avatar = evidenceOf(session, QStringLiteral("avatar"));
    const QString theirs = evidenceOf(other);
    const json valid{{"feedback_type", "feature_suggestion"},
                     {"content", "希望增加夜间模式，晚上看着舒服"},
                     {"evidence_asset_ids", {mine.toStdString()}}};
    // Replaces one member of the valid body. A null value removes the member instead, so this
    // helper cannot send an explicit null.
    auto with = [&valid](const char *key, json value) {
        json body = valid;
        if (value.is_null())
            body.erase(key);
        else
            body[key] = std::move(value);
        return body;
    };
    const json phone{{"contact_phone_country_code", "+86"}, {"contact_phone", "13800138000"}};
    // Merges the contact members into the valid body, so that phone and country code can be sent
    // together or one without the other.
    auto withPhone = [&](json contact) {
        json body = valid;
        body.update(contact);
        return body;
    };
    struct Case
    {
        const char *what;
        json body;
        int status;
    };
    // Content is measured in characters after trimming, from 10 to 2000. Ten Chinese characters
    // pass although they take 30 bytes in UTF-8, and nine are refused at 27 bytes. The padded case
    // has 14 characters as sent (2 + 9 + 3) but 9 once trimmed. Phone and country code are
    // accepted only as a pair. In the evidence cases json(n, value) builds an array of n copies,
    // while braces around one value build an array of one.
    const Case cases[] = {
        {"valid", valid, 200},
        {"a phone", withPhone(phone), 200},
        {"ten characters", with("content", "一二三四五六七八九十"), 200},
        {"two thousand characters", with("content", std::string(2000, 'a')), 200},
        {"nine characters", with("content", "一二三四五六七八九"), 400},
        {"nine once trimmed", with("content", "  一二三四五六七八九   "), 400},
        {"2001 characters", with("content", std::string(2001, 'a')), 400},
        {"no content", with("content", nullptr), 400},
        {"content not text", with("content", 1234567890123), 400},
        {"an unknown type", with("feedback_type", "bug_report"), 400},
        {"no type", with("feedback_type", nullptr), 400},
        {"ten digits",
         withPhone({{"contact_phone_country_code", "+86"}, {"contact_phone", "1380013800"}}), 400},
        {"another country",
         withPhone({{"contact_phone_country_code", "+1"}, {"contact_phone", "13800138000"}}), 400},
        {"a phone without its country", withPhone({{"contact_phone", "13800138000"}}), 400},
        {"a country without a phone", withPhone({{"contact_phone_country_code", "+86"}}), 400},
        {"no evidence list", with("evidence_asset_ids", nullptr), 400},
        {"evidence not a list", with("evidence_asset_ids", mine.toStdString()), 400},
        {"four screenshots", with("evidence_asset_ids", json(4, mine.toStdString())), 400},
        {"the same screenshot twice", with("evidence_asset_ids", json(2, mine.toStdString())), 400},
        {"an unknown asset", with("evidence_asset_ids", {std::string(32, 'f')}), 400},
        {"an avatar", with("evidence_asset_ids", {avatar.toStdString()}), 400},
        {"another account's screenshot", with("evidence_asset_ids", {theirs.toStdString()}), 400},
        {"an asset id that is no text", with("evidence_asset_ids", {42}), 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own key; with a shared one, a body that differs from an accepted one
        // would run into the key conflict. The accepted cases also show that one screenshot may
        // serve several feedbacks.
        const HttpResult result = post(kPlain, c.body, session.accessToken, uuid());
        EXPECT_EQ(result.status, c.status) << result.message();
        // The code tells a refused field, 40001, from a body that is not JSON at all, 40000 below.
        if (c.status == 400) {
            EXPECT_EQ(result.code(), 40001);
        } else {
            EXPECT_GT(result.data()["id"].get<qint64>(), 0);
        }
    }

    // The body is valid in these three, so only the key or the token can be the reason.
    EXPECT_EQ(post(kPlain, valid, session.accessToken, QString()).status, 400) << "no key";
    EXPECT_EQ(post(kPlain, valid, session.accessToken, QStringLiteral("short")).status, 400);
    EXPECT_EQ(post(kPlain, valid, QStringLiteral("not-a-token"), uuid()).status, 401);
    // Sent without the helper, which takes parsed JSON and so cannot produce a text that breaks
    // off.
    const HttpResult broken =
        http->send("POST", kPlain, "{\"content\":",
                   {{"Content-Type", "application/json"},
                    {"Authorization", "Bearer " + session.accessToken.toLatin1()},
                    {"Idempotency-Key", uuid().toLatin1()}});
    EXPECT_EQ(broken.status, 400);
    EXPECT_EQ(broken.code(), 40000);
}

TEST_F(StandinFeedback, DiagnosticsNeedTheConsentGivenForThatVeryFeedback)
{
    const SignedIn session = signIn(kCompletePhone);
    const QString key = uuid();
    // An empty evidence list is fine here; it is leaving the member out that the plain endpoint
    // refuses.
    const json request{{"feedback_type", "visual_suggestion"},
                       {"content", "深色背景下按钮的文字不太清楚"},
                       {"evidence_asset_ids", json::array()}};
    // The consent's event id has to be the idempotency key of the request. The legal proof inside
    // carries a different id of its own.
    const json consent{{"event_id", key.toStdString()},
                       {"purpose", "diagnostic_feedback"},
                       {"revision", "diagnostic-feedback-2026-01"},
                       {"accepted", true},
                       {"legal_proof", proof(uuid().toStdString())}};
    // Alters or, given null, removes one member of the consent and leaves the request as it is.
    auto withConsent = [&](const char *member, json value) {
        json changed = consent;
        if (value.is_null())
            changed.erase(member);
        else
            changed[member] = std::move(value);
        return json{{"request", request}, {"consent", changed}};
    };
    struct Case
    {
        const char *what;
        json body;
        int status;
    };
    // The order matters, because all cases share one key. The eight refused bodies come first and
    // must not use the key up; otherwise the good one at the end would meet a conflict instead of
    // a 200.
    const Case cases[] = {
        {"no consent", json{{"request", request}}, 400},
        {"no request", json{{"consent", consent}}, 400},
        {"the request refused", json{{"request", json{{"content", "太短"}}}, {"consent", consent}},
         400},
        {"another event", withConsent("event_id", uuid().toStdString()), 400},
        {"another purpose", withConsent("purpose", "contact_match"), 400},
        {"not accepted", withConsent("accepted", false), 400},
        {"no revision", withConsent("revision", nullptr), 400},
        {"a broken proof", withConsent("legal_proof", json{{"event_id", "x"}}), 400},
        {"the consent as given", json{{"request", request}, {"consent", consent}}, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HttpResult result = post(kDiagnostics, c.body, session.accessToken, key);
        EXPECT_EQ(result.status, c.status) << result.message();
    }
    // One ticket after nine posts: the refused ones stored nothing.
    EXPECT_EQ(world().feedback.countFor(session.userId.toLongLong()), 1);
    EXPECT_TRUE(world().feedback.byKey(session.userId.toLongLong(), key)->withDiagnostics);

    // The same key for the plain endpoint is another feedback.
    const HttpResult plain = post(kPlain, request, session.accessToken, key);
    // Type, content and evidence equal those already stored under this key. The feedback kept
    // there came with diagnostics, so the plain one is a conflict and not a retry.
    EXPECT_EQ(plain.status, 409);
    EXPECT_EQ(plain.code(), 40901);
}

} // namespace
