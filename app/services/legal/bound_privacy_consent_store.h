#pragma once

#include "app/models/legal/legal_release_binding.h"

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Reads the bytes of an application asset by its path ("assets/legal/...");
// nothing when the application has no such asset.
using LegalAssetReader = std::function<std::optional<QByteArray>(const QString &assetPath)>;

// The basic consent as a fingerprint of the exact shipped release, stored in
// the preferences under "privacy_bound_consent_" + environment. A changed
// document, required purpose revision or consent set gives a new fingerprint,
// so an earlier consent no longer counts.
class BoundPrivacyConsentStore
{
public:
    using Read = std::function<std::optional<QString>(const QString &key)>;
    // False when the store reports that the write failed.
    using Write = std::function<QCoro::Task<bool>(QString key, QString value)>;

    BoundPrivacyConsentStore(LegalReleaseBinding binding, Read read, Write write,
                             LegalAssetReader bytes);

    // SHA-256 of the compact JSON {"environment", "consent_set", "documents":
    // [[type, revision, sha256]...] by type, "required_purposes": [[id,
    // revision]...] by id}.
    static QString fingerprintOf(const LegalReleaseBinding &binding);
    QString fingerprint() const { return m_fingerprint; }
    QString key() const;

    // Reads every document asset again; "Legal document integrity failure"
    // when one is missing or changed.
    void verifyAssets() const;
    // Stores the fingerprint and checks that it stuck.
    QCoro::Task<> accept() const;
    bool readAccepted() const;

private:
    static QCoro::Task<> acceptWith(BoundPrivacyConsentStore store);

    LegalReleaseBinding m_binding;
    Read m_read;
    Write m_write;
    LegalAssetReader m_bytes;
    QString m_fingerprint;
};

} // namespace orvat
