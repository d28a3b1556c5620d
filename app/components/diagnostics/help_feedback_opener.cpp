/*
 * Supplies the fallback opener, which shows no page: it keeps the logger by value and logs the
 * feedback type, not the prepared text.
 */
#include "help_feedback_opener.h"

#include "app/core/platform/platform_providers.h"

namespace orvat {

HelpFeedbackOpener unavailableHelpFeedbackPage(Ref &ref)
{
    const Logger logger = ref.watch(loggerProvider);
    return [logger](QWidget *, const HelpFeedbackRequest &request) {
        logger.log(QStringLiteral("orvat.diagnostics"),
                   QStringLiteral("help_feedback unavailable type=") +
                       feedbackTypeApiValue(request.type));
    };
}

} // namespace orvat
