#pragma once

#include "app/api/client/network_client.h"
#include "feedback_purpose_proof.h"
#include "feedback_repository.h"

#include <memory>

namespace orvat {

// POST "/feedback", or with diagnostics the legal-bound "/feedback/diagnostics"
// ("/api/v2" on the API host) carrying the "diagnostic_feedback" consent;
// either way with the header "Idempotency-Key".
class NetworkFeedbackRepository final : public FeedbackRepository
{
public:
    NetworkFeedbackRepository(std::shared_ptr<NetworkClient> client, PurposeProofSource proofs);

    QCoro::Task<FeedbackSubmissionResult> submit(FeedbackSubmission submission) override;

    // `feedback_type`, `content` (trimmed), `evidence_asset_ids` and, for a
    // phone that is not blank, `contact_phone_country_code` "+86" and
    // `contact_phone`.
    static OrderedJson requestObject(const FeedbackSubmission &submission);
    // The ticket of an answer: an `id` whose text is an integer above 0, a
    // `status` that is not blank and a `created_at` that parses; else
    // FormatException "反馈提交响应不完整".
    static FeedbackSubmissionResult decodeResult(const Json &data);

    static QString diagnosticsPurpose() { return QStringLiteral("diagnostic_feedback"); }

private:
    std::shared_ptr<NetworkClient> m_client;
    PurposeProofSource m_proofs;
};

} // namespace orvat
