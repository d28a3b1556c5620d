#pragma once

#include "app/components/diagnostics/help_feedback_opener.h"

namespace orvat {

// Shows HelpFeedbackPage as a plain page over everything of `navigator`'s
// window, on the container of `navigator`'s provider scope: the sign-in page
// and the diagnostics dialog open it so, signed out too. Its back button and
// the back action close it. Nothing opens outside a provider scope.
void openHelpFeedbackPage(QWidget *navigator, const HelpFeedbackRequest &request);

// The opener the module root puts in helpFeedbackOpenerProvider.
HelpFeedbackOpener helpFeedbackPageOpener(Ref &ref);

} // namespace orvat
