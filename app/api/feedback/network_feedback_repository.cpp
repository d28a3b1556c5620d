/*
 * Turns a feedback form into one POST and checks the answer before reporting a ticket. The same
 * request object is sent bare on the plain path or, with diagnostics, wrapped beside a consent
 * proof for the legal endpoint. Every gap found in the answer raises the same error.
 */
#include "network_feedback_repository.h"

#include "app/api/legal/legal_endpoint.h"
#include "app/core/errors/format_exception.h"
#include "framework/routing/route_state.h"
#include "framework/time/iso_date_time.h"

namespace orvat {

namespace {

FormatException incompleteAnswer()
{
    return FormatException(QStringLiteral("反馈提交响应不完整"));
}

// A missing key reads as empty text, so the checks in decodeResult treat it like an empty value.
QString memberText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? QString() : jsonValueText(*it);
}

} // namespace

NetworkFeedbackRepository::NetworkFeedbackRepository(std::shared_ptr<NetworkClient> client,
                                                     PurposeProofSource proofs)
    : m_client(std::move(client))
    , m_proofs(std::move(proofs))
{}

OrderedJson NetworkFeedbackRepository::requestObject(const FeedbackSubmission &submission)
{
    OrderedJson request = OrderedJson::object();
    request["feedback_type"] = toStdString(feedbackTypeApiValue(submission.type));
    request["content"] = toStdString(submission.content.trimmed());
    OrderedJson evidence = OrderedJson::array();
    for (const QString &assetId : submission.evidenceAssetIds)
        evidence.push_back(toStdString(assetId));
    request["evidence_asset_ids"] = std::move(evidence);
    const QString phone = submission.contactPhone.value_or(QString()).trimmed();
    // A blank phone leaves out both keys, so the country code is not sent on its own.
    if (!phone.isEmpty()) {
        request["contact_phone_country_code"] = "+86";
        request["contact_phone"] = toStdString(phone);
    }
    return request;
}

FeedbackSubmissionResult NetworkFeedbackRepository::decodeResult(const Json &data)
{
    if (!data.is_object())
        throw incompleteAnswer();
    const std::optional<qint64> id = parseDecimalInteger(memberText(data, "id"));
    if (!id || *id <= 0)
        throw incompleteAnswer();
    // Status and creation time are checked only as signs of a complete answer; the result keeps
    // just the id.
    if (memberText(data, "status").trimmed().isEmpty())
        throw incompleteAnswer();
    if (!IsoDateTime::parse(memberText(data, "created_at")))
        throw incompleteAnswer();
    return FeedbackSubmissionResult{*id};
}

QCoro::Task<FeedbackSubmissionResult>
NetworkFeedbackRepository::submit(FeedbackSubmission submission)
{
    const OrderedJson request = requestObject(submission);
    RequestArgs args;
    args.options.headers.set("Idempotency-Key", submission.idempotencyKey.toUtf8());
    QString path = QStringLiteral("/feedback");
    if (submission.includeDiagnostics) {
        OrderedJson body = OrderedJson::object();
        body["request"] = request;
        // The idempotency key doubles as the consent's event id, tying the proof to this
        // submission. If the proof source throws, the coroutine ends here and nothing has been
        // sent.
        body["consent"] = m_proofs(diagnosticsPurpose(), submission.idempotencyKey);
        args.data = std::move(body);
        path = legalEndpoint(m_client->apiBaseUrl(), QStringLiteral("/feedback/diagnostics"));
    } else {
        args.data = request;
    }
    // Only the client is used once the request is under way.
    const std::shared_ptr<NetworkClient> client = m_client;
    const Json data = co_await client->requestData(path, "POST", std::move(args));
    co_return decodeResult(data);
}

} // namespace orvat
