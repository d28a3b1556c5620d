#pragma once

#include <QString>
#include <array>
#include <optional>

namespace orvat {

// What a piece of feedback is about, in the order the type sheet lists them.
enum class FeedbackType {
    featureSuggestion,
    productSuggestion,
    serviceSuggestion,
    visualSuggestion
};

inline constexpr std::array<FeedbackType, 4> allFeedbackTypes{
    FeedbackType::featureSuggestion, FeedbackType::productSuggestion,
    FeedbackType::serviceSuggestion, FeedbackType::visualSuggestion};

// "feature_suggestion", "product_suggestion", ... (`feedback_type`).
QString feedbackTypeApiValue(FeedbackType type);
// "功能建议", "产品建议", "服务建议" or "美观建议".
QString feedbackTypeLabel(FeedbackType type);
// The type an API value names; nothing for any other text.
std::optional<FeedbackType> feedbackTypeFromApiValue(const QString &value);

} // namespace orvat
