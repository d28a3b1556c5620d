#pragma once

#include "framework/state/provider.h"

#include <QString>
#include <functional>

class QWidget;

namespace orvat {

// A request to open the help-and-feedback page with a prepared text.
struct HelpFeedbackRequest
{
    QString initialText;
    QString feedbackType; // the feedback type's wire value
};

inline QString featureSuggestionFeedback()
{
    return QStringLiteral("feature_suggestion");
}

// Pushes the help-and-feedback page as a plain page on `navigator`. The page
// belongs to the account area, which overrides this; until it exists the
// request is only logged.
using HelpFeedbackOpener = std::function<void(QWidget *navigator, const HelpFeedbackRequest &)>;
HelpFeedbackOpener unavailableHelpFeedbackPage(Ref &ref);
inline const Provider<HelpFeedbackOpener> helpFeedbackOpenerProvider(unavailableHelpFeedbackPage);

} // namespace orvat
