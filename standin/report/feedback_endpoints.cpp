/*
 * Takes feedback from signed-in accounts, either plain or together with a consent to send
 * diagnostics. Both routes read the idempotency key and check the whole body before anything is
 * stored, then pass the checked feedback to one shared step that looks up the account's ticket
 * under that key. The fingerprint of the request decides there between repeating the earlier
 * ticket, refusing the key and opening a new one. The diagnostics route ties its consent to the
 * same key and records it only after the ticket is settled.
 */
#include "http/endpoint_context.h"
#include "framework/crypto/sha256.h"
#include "http/json_body.h"
#include "legal/consent_proof.h"
#include "account/user_json.h"

#include <QRegularExpression>
#include <QSet>

namespace orvat::standin {

namespace {

constexpr int kMinContent = 10;
constexpr int kMaxContent = 2000;
constexpr std::size_t kMaxEvidence = 3;

const QString kEvidencePurpose = QStringLiteral("feedback_evidence");
const QString kDiagnosticsPurpose = QStringLiteral("diagnostic_feedback");

bool isFeedbackType(const QString &type)
{
    static const QSet<QString> types{
        QStringLiteral("feature_suggestion"), QStringLiteral("product_suggestion"),
        QStringLiteral("service_suggestion"), QStringLiteral("visual_suggestion")};
    return types.contains(type);
}

// The key every feedback must carry, so a retry cannot open a second ticket.
QString idempotencyKey(const Request &request)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{8,128}$"));
    // A missing header becomes an empty string, which fails the pattern's minimum of 8 characters
    // just as a malformed key does.
    const QString key = QString::fromLatin1(request.header("idempotency-key").value_or(""));
    if (!pattern.match(key).hasMatch())
        throw ApiError::invalidParameter(QStringLiteral("请求头 Idempotency-Key 缺失或无效"));
    return key;
}

// A feedback as checked: what the ticket keeps and what tells two apart.
struct CheckedFeedback
{
    QString type;
    QString content;
    // The number without its country code; +86 is the one code accepted, so dropping it loses
    // nothing.
    std::optional<QString> phone;
    // Starts as an empty array, so feedback without evidence is stored and hashed as [] and not as
    // null.
    OrderedJson evidence = OrderedJson::array();
};

class FeedbackRoutes
{
public:
    explicit FeedbackRoutes(EndpointContext &context)
        : m(context)
    {}

    Reply submit(const RouteContext &route)
    {
        const QString key = idempotencyKey(route.request);
        const Json body = jsonObjectBody(route.request);
        const CheckedFeedback feedback = check(body, route.auth().userId, QString());
        return answer(route, key, feedback, false);
    }

    Reply submitWithDiagnostics(const RouteContext &route)
    {
        const QString key = idempotencyKey(route.request);
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const CheckedFeedback feedback =
            check(fields.object("request"), route.auth().userId, QStringLiteral("request"));
        // Checked before answer(), so a refused consent opens no ticket. The record below is
        // reached only when answer() returns, so a key refused with 409 records no consent.
        const ConsentProof proof = checkConsent(fields.object("consent"), key);
        Reply reply = answer(route, key, feedback, true);
        // The account's consent to the purpose, as any consent upload records it.
        m.world.legalHistory.record(route.auth().userId, key, kDiagnosticsPurpose, proof.releaseId,
                                    proof.documents, m.now());
        return reply;
    }

private:
    CheckedFeedback check(const Json &object, qint64 userId, const QString &owner) const
    {
        const Fields fields(object, owner);
        CheckedFeedback feedback;
        feedback.type = fields.text("feedback_type", 32);
        if (!isFeedbackType(feedback.type))
            throw fields.invalid("feedback_type");
        // The range is tested after trimming, so twelve characters of which four are outer spaces
        // count as eight and are refused. Sizes are in UTF-16 units: most emoji count as two.
        feedback.content = fields.text("content", 4 * kMaxContent).trimmed();
        if (feedback.content.size() < kMinContent || feedback.content.size() > kMaxContent)
            throw ApiError::invalidParameter(
                QStringLiteral("反馈内容需为 %1 到 %2 字").arg(kMinContent).arg(kMaxContent));

        const auto country = fields.optionalText("contact_phone_country_code", 8);
        const auto phone = fields.optionalText("contact_phone", 32);
        // Either field alone is refused: a missing country differs from "+86", and a missing phone
        // fails the test after it.
        if (country || phone) {
            static const QRegularExpression mobile(QStringLiteral("^1[3-9][0-9]{9}$"));
            if (country != QStringLiteral("+86"))
                throw fields.invalid("contact_phone_country_code");
            if (!phone || !mobile.match(*phone).hasMatch())
                throw fields.invalid("contact_phone");
            feedback.phone = phone;
        }

        static const QRegularExpression assetPattern(QStringLiteral("^[0-9a-f]{32}$"));
        QSet<QString> seen;
        for (const Json &item : fields.array("evidence_asset_ids", kMaxEvidence)) {
            // An item that is not a string becomes an empty id, which fails the pattern, so no
            // lookup is made for it.
            const QString assetId =
                item.is_string() ? toQString(item.get<std::string>()) : QString();
            const auto asset =
                assetPattern.match(assetId).hasMatch() ? m.world.media.find(assetId) : std::nullopt;
            // Unknown ids, another account's images, images of another purpose and repeated ids
            // all get the same error, so the answer does not tell which it was.
            if (!asset || asset->ownerId != userId || asset->purpose != kEvidencePurpose ||
                seen.contains(assetId))
                throw fields.invalid("evidence_asset_ids");
            seen.insert(assetId);
            feedback.evidence.push_back(toStdString(assetId));
        }
        return feedback;
    }

    // The consent of the diagnostics purpose, given for this very feedback.
    static ConsentProof checkConsent(const Json &consent, const QString &key)
    {
        static const QRegularExpression revision(QStringLiteral("^[A-Za-z0-9_.-]{1,80}$"));
        const Fields fields(consent, QStringLiteral("consent"));
        // The event id must match the UUID pattern and equal the key, so on this route the key has
        // to be a UUID as well.
        if (fields.text("event_id", uuidPattern()) != key)
            throw fields.invalid("event_id");
        if (fields.text("purpose", 32) != kDiagnosticsPurpose)
            throw fields.invalid("purpose");
        fields.text("revision", revision);
        if (!fields.flag("accepted"))
            throw fields.invalid("accepted");
        return readConsentProof(fields.object("legal_proof"),
                                QStringLiteral("consent.legal_proof"));
    }

    static QString fingerprint(const CheckedFeedback &feedback, bool withDiagnostics)
    {
        // An array keeps the fields apart, so text cannot move from one to the next and hash
        // alike. The order of the evidence counts too. Changing this layout would make retries of
        // tickets already stored look like different feedback.
        OrderedJson canonical = OrderedJson::array();
        canonical.push_back(withDiagnostics);
        canonical.push_back(toStdString(feedback.type));
        canonical.push_back(toStdString(feedback.content));
        canonical.push_back(feedback.phone ? OrderedJson(toStdString(*feedback.phone))
                                           : OrderedJson());
        canonical.push_back(feedback.evidence);
        return Sha256::hex(toJsonBytes(canonical));
    }

    // The ticket the key opened before, when it was for this same feedback;
    // else a new one.
    Reply answer(const RouteContext &route, const QString &key, const CheckedFeedback &feedback,
                 bool withDiagnostics)
    {
        const qint64 userId = route.auth().userId;
        const QString print = fingerprint(feedback, withDiagnostics);
        std::optional<FeedbackTicket> ticket = m.world.feedback.byKey(userId, key);
        // With one key, the same body again gets the first ticket's id; changed content, or the
        // same content sent to the other route, gets 409.
        if (ticket && ticket->fingerprint != print)
            throw ApiError(409, 40901,
                           QStringLiteral("该 Idempotency-Key 已用于另一份反馈，请重新提交"));
        if (!ticket) {
            FeedbackTicket fresh;
            fresh.userId = userId;
            fresh.idempotencyKey = key;
            fresh.fingerprint = print;
            fresh.feedbackType = feedback.type;
            fresh.content = feedback.content;
            fresh.contactPhone = feedback.phone;
            fresh.evidenceJson = QString::fromUtf8(toJsonBytes(feedback.evidence));
            fresh.withDiagnostics = withDiagnostics;
            ticket = m.world.feedback.open(fresh, m.now());
        }
        OrderedJson data = OrderedJson::object();
        data["id"] = ticket->id;
        data["status"] = toStdString(ticket->status);
        data["created_at"] = isoUtc(ticket->createdAt);
        return Reply::data(data);
    }

    EndpointContext &m;
};

} // namespace

void addFeedbackRoutes(Router &router, EndpointContext &context)
{
    // Both handlers share ownership of the routes object, so it lives as long as either does; the
    // context is held by reference and must outlive them.
    auto routes = std::make_shared<FeedbackRoutes>(context);
    router.add("POST", QStringLiteral("/api/v1/feedback"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->submit(r); });
    router.add("POST", QStringLiteral("/api/v2/feedback/diagnostics"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->submitWithDiagnostics(r); });
}

} // namespace orvat::standin
