/*
 * Translates feedback types into wire values and display labels, and wire values back into types.
 * The way back compares against the forward function, so each wire value is matched exactly as it
 * is sent.
 */
#include "feedback_type.h"

namespace orvat {

QString feedbackTypeApiValue(FeedbackType type)
{
    switch (type) {
    case FeedbackType::featureSuggestion:
        return QStringLiteral("feature_suggestion");
    case FeedbackType::productSuggestion:
        return QStringLiteral("product_suggestion");
    case FeedbackType::serviceSuggestion:
        return QStringLiteral("service_suggestion");
    case FeedbackType::visualSuggestion:
        return QStringLiteral("visual_suggestion");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return QStringLiteral("feature_suggestion");
}

QString feedbackTypeLabel(FeedbackType type)
{
    switch (type) {
    case FeedbackType::featureSuggestion:
        return QStringLiteral("功能建议");
    case FeedbackType::productSuggestion:
        return QStringLiteral("产品建议");
    case FeedbackType::serviceSuggestion:
        return QStringLiteral("服务建议");
    case FeedbackType::visualSuggestion:
        return QStringLiteral("美观建议");
    }
    return QStringLiteral("功能建议");
}

std::optional<FeedbackType> feedbackTypeFromApiValue(const QString &value)
{
    // Only types listed in allFeedbackTypes can be found, and the match is case-sensitive.
    for (const FeedbackType type : allFeedbackTypes) {
        if (feedbackTypeApiValue(type) == value)
            return type;
    }
    return std::nullopt;
}

} // namespace orvat
