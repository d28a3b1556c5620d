#pragma once

#include "legal_release_binding.h"

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace orvat {

// What the consent screen shows of a release.
struct PrivacyConsentPresentation
{
    // The user consented to an earlier release on this installation.
    bool updated = false;
    // "YYYY-MM-DD" of effective_at in Beijing time; none when a notice is given.
    std::optional<QString> effectiveDate;
    std::optional<QString> effectiveNotice;
    // The change summary, only for an update.
    std::optional<QString> changeSummary;
    // Display label → asset path: "用户协议" then "隐私政策".
    QList<QPair<QString, QString>> documents;

    static PrivacyConsentPresentation bound(const LegalReleaseBinding &release, bool updated);

    QStringList documentLabels() const;
    std::optional<QString> assetOf(const QString &label) const;
};

} // namespace orvat
