#pragma once

#include "app/api/feedback/feedback_type.h"
#include "framework/state/provider.h"

#include <QString>
#include <functional>

class QWidget;

namespace orvat {

// What the help-and-feedback page opens with: a prepared text that goes
// before the user's description (blank for none) and the feedback type.
struct HelpFeedbackRequest
{
    QString initialContent;
    FeedbackType type = FeedbackType::featureSuggestion;
};

// Shows the help-and-feedback page as a plain page over `navigator`'s
// window. The page lives a layer up; the module root overrides this with
// the opener that builds it. Without that the request is only logged.
using HelpFeedbackOpener = std::function<void(QWidget *navigator, const HelpFeedbackRequest &)>;
HelpFeedbackOpener unavailableHelpFeedbackPage(Ref &ref);
inline const Provider<HelpFeedbackOpener> helpFeedbackOpenerProvider(unavailableHelpFeedbackPage);

} // namespace orvat
