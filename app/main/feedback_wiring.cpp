#include "feedback_wiring.h"

#include "app/api/feedback/feedback_purpose_proof.h"
#include "app/components/diagnostics/help_feedback_opener.h"
#include "app/pages/mine/help_feedback_plain_page.h"
#include "app/services/legal/legal_runtime_provider.h"

namespace orvat {

namespace {

// Asked at the moment of sending, so a remote update in force counts.
PurposeProofSource legalRuntimePurposeProofs(Ref &ref)
{
    const std::shared_ptr<LegalRuntime> runtime = ref.watch(legalRuntimeProvider);
    return [runtime](const QString &purpose, const QString &eventId) {
        return runtime->purposeProof(purpose, true, eventId);
    };
}

} // namespace

std::vector<Override> feedbackWiring()
{
    return {
        helpFeedbackOpenerProvider.overrideWith(helpFeedbackPageOpener),
        purposeProofSourceProvider.overrideWith(legalRuntimePurposeProofs),
    };
}

} // namespace orvat
