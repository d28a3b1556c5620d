#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvat {

// One screenshot of a feedback. Uploaded once: a retry sends its asset id.
struct FeedbackEvidence
{
    QByteArray bytes;
    QString fileName; // the last segment of the picked path
    QString mimeType;
    std::optional<QString> assetId;
};

// The limits of the feedback form.
namespace FeedbackLimits {
inline constexpr int evidenceCount = 3;
inline constexpr qint64 evidenceBytes = 5242880;
inline constexpr int minimumDescription = 10; // of the trimmed description
inline constexpr int maximumText = 2000;      // of the whole submission text
} // namespace FeedbackLimits

// The screenshot type by the file name alone: ".jpg" and ".jpeg" are
// "image/jpeg", ".png" "image/png", ".webp" "image/webp" (any case); nothing
// for any other name.
std::optional<QString> feedbackEvidenceMimeType(const QString &fileName);

// "feedback.textDraft.v1." + environment + "." + the user id, or "guest"
// without one.
QString feedbackDraftKey(const QString &environment, const std::optional<QString> &userId);

// What is submitted and copied: the prepared text and a blank line (when
// there is one), the trimmed description, then "\n\n诊断信息：\n" and
// `diagnostics` when they are attached.
QString feedbackSubmissionText(const QString &prepared, const QString &description,
                               const std::optional<QString> &diagnostics);

// The description is long enough and the whole text short enough to send.
bool feedbackTextFits(const QString &description, const QString &submissionText);

} // namespace orvat
