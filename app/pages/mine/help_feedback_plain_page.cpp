/*
 * Opens the feedback page over the navigator's window and also hands that opener out as a plain
 * function, keeping no state between calls.
 */
#include "help_feedback_plain_page.h"

#include "app/components/navigation/pushed_page_route.h"
#include "framework/async/spawn.h"
#include "framework/widgets/provider_scope.h"
#include "help_feedback_page.h"

namespace orvat {

void openHelpFeedbackPage(QWidget *navigator, const HelpFeedbackRequest &request)
{
    // A null navigator ends like one outside a scope: no container, so no page is built.
    ProviderContainer *container = navigator ? ProviderScope::containerOf(navigator) : nullptr;
    if (!container)
        return;
    // The page route over the window that legal pages use too.
    spawn(pushPageOver(navigator, new HelpFeedbackPage(*container, request)),
          QStringLiteral("orvat.feedback"));
}

HelpFeedbackOpener helpFeedbackPageOpener(Ref &)
{
    return openHelpFeedbackPage;
}

} // namespace orvat
