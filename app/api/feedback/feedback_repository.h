#pragma once

#include "feedback_type.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// One feedback as the form sends it.
struct FeedbackSubmission
{
    std::optional<QString> contactPhone; // a mainland mobile number, or nothing
    QString content;
    bool includeDiagnostics = false;
    QStringList evidenceAssetIds; // screenshots uploaded as "feedback_evidence"
    FeedbackType type = FeedbackType::featureSuggestion;
    QString idempotencyKey;
};

// The ticket the service opened for a feedback.
struct FeedbackSubmissionResult
{
    qint64 id = 0; // above 0

    friend bool operator==(const FeedbackSubmissionResult &,
                           const FeedbackSubmissionResult &) = default;
};

// Sends feedback to the operations team.
class FeedbackRepository
{
public:
    virtual ~FeedbackRepository() = default;

    // Fails with ApiException for what the REST client reports, and with
    // FormatException "反馈提交响应不完整" when the answer names no ticket.
    virtual QCoro::Task<FeedbackSubmissionResult> submit(FeedbackSubmission submission) = 0;
};

} // namespace orvat
