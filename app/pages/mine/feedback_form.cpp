/*
 * Holds the rules of the feedback form as plain functions without state: screenshot type, draft
 * key, submitted text and length check. The result of feedbackSubmissionText is what
 * feedbackTextFits expects as its second argument.
 */
#include "feedback_form.h"

namespace orvat {

std::optional<QString> feedbackEvidenceMimeType(const QString &fileName)
{
    const QString name = fileName.toLower();
    if (name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".jpeg")))
        return QStringLiteral("image/jpeg");
    if (name.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (name.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    return std::nullopt;
}

QString feedbackDraftKey(const QString &environment, const std::optional<QString> &userId)
{
    // A user id of only spaces counts as no user and shares the guest draft.
    const QString user = userId ? userId->trimmed() : QString();
    return QStringLiteral("feedback.textDraft.v1.") + environment + QLatin1Char('.') +
           (user.isEmpty() ? QStringLiteral("guest") : user);
}

QString feedbackSubmissionText(const QString &prepared, const QString &description,
                               const std::optional<QString> &diagnostics)
{
    QString text;
    // Trimming only decides whether there is prepared text; it is inserted with its own spacing
    // kept.
    if (!prepared.trimmed().isEmpty())
        text = prepared + QStringLiteral("\n\n");
    text += description.trimmed();
    if (diagnostics)
        text += QStringLiteral("\n\n诊断信息：\n") + *diagnostics;
    return text;
}

bool feedbackTextFits(const QString &description, const QString &submissionText)
{
    // Both limits are inclusive and count UTF-16 units, so a character outside the basic plane,
    // like many emoji, counts as two.
    return description.trimmed().size() >= FeedbackLimits::minimumDescription &&
           submissionText.size() <= FeedbackLimits::maximumText;
}

} // namespace orvat
