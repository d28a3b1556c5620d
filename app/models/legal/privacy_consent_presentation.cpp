/*
 * Turns a release binding into the values the consent screen shows. bound() fills the document
 * list once, and documentLabels() and assetOf() both read that list, so a label taken from the
 * first can be looked up with the second.
 */
#include "privacy_consent_presentation.h"

#include "framework/time/beijing_time.h"

namespace orvat {

PrivacyConsentPresentation PrivacyConsentPresentation::bound(const LegalReleaseBinding &release,
                                                             bool updated)
{
    PrivacyConsentPresentation p;
    p.updated = updated;
    p.effectiveNotice = release.effectiveNotice();
    // A notice replaces the date. Without a notice and with an invalid effective time, both stay
    // unset.
    if (!p.effectiveNotice) {
        const QDateTime effective = release.effectiveAt();
        if (effective.isValid())
            p.effectiveDate = BeijingTime::format(effective, BeijingTime::DatePattern);
    }
    if (updated)
        p.changeSummary = release.changeSummary();
    // A type the release lacks gives an empty path: its label is still listed, and assetOf() then
    // returns an empty text, not none.
    const auto assetOfType = [&](const char *type) {
        const LegalDocumentBinding *doc = release.document(QLatin1String(type));
        return doc ? doc->asset : QString();
    };
    p.documents = {{QStringLiteral("用户协议"), assetOfType("user_agreement")},
                   {QStringLiteral("隐私政策"), assetOfType("privacy_policy")}};
    return p;
}

QStringList PrivacyConsentPresentation::documentLabels() const
{
    QStringList labels;
    for (const auto &[label, asset] : documents)
        labels.append(label);
    return labels;
}

std::optional<QString> PrivacyConsentPresentation::assetOf(const QString &label) const
{
    for (const auto &[name, asset] : documents) {
        if (name == label)
            return asset;
    }
    return std::nullopt;
}

} // namespace orvat
