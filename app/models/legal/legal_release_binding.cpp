/*
 * Answers questions about a legal release that is already parsed: its identity texts, its
 * documents and purposes, whether it fits the application, and whether a consent to it carries
 * over to another release. The identity getters read one list of key and text pairs through
 * identityValue. The lookups for documents and purposes return pointers into the release's own
 * lists, so these must not outlive it, and null means no match. The validate and verify methods
 * report failure by throwing instead.
 */
#include "legal_release_binding.h"

#include "framework/crypto/sha256.h"
#include "framework/time/iso_date_time.h"
#include "legal_errors.h"

namespace orvat {

std::optional<QString> LegalReleaseBinding::identityValue(const QString &key) const
{
    // A plain search in list order, so the first entry would win if a key came twice.
    for (const auto &[name, value] : m_identity) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

QString LegalReleaseBinding::environment() const
{
    return identityValue(QStringLiteral("environment")).value_or(QString());
}

QString LegalReleaseBinding::consentSet() const
{
    return identityValue(QStringLiteral("required_consent_set")).value_or(QString());
}

QString LegalReleaseBinding::releaseId() const
{
    return identityValue(QStringLiteral("legal_release_id")).value_or(QString());
}

QString LegalReleaseBinding::clientReleaseId() const
{
    return identityValue(QStringLiteral("client_release_id")).value_or(QString());
}

QString LegalReleaseBinding::platform() const
{
    return identityValue(QStringLiteral("platform")).value_or(QString());
}

QString LegalReleaseBinding::channel() const
{
    return identityValue(QStringLiteral("channel")).value_or(QString());
}

QString LegalReleaseBinding::changeSummary() const
{
    return identityValue(QStringLiteral("change_summary")).value_or(QString());
}

// Stays optional, unlike the other text getters, so a caller can tell an absent notice from an
// empty one.
std::optional<QString> LegalReleaseBinding::effectiveNotice() const
{
    return identityValue(QStringLiteral("effective_notice"));
}

std::optional<qint64> LegalReleaseBinding::legalVersion() const
{
    const auto text = identityValue(QStringLiteral("legal_version"));
    if (!text)
        return std::nullopt;
    return text->toLongLong();
}

QDateTime LegalReleaseBinding::effectiveAt() const
{
    const QString text = identityValue(QStringLiteral("effective_at")).value_or(QString());
    // When the parser gives nothing, the result is a default QDateTime, which is invalid; test
    // isValid() before comparing it.
    return IsoDateTime::parse(text, ZonelessTime::Utc).value_or(QDateTime());
}

const LegalDocumentBinding *LegalReleaseBinding::document(const QString &type) const
{
    for (const auto &d : m_documents) {
        if (d.type == type)
            return &d;
    }
    return nullptr;
}

const LegalDocumentBinding *LegalReleaseBinding::documentWithAsset(const QString &asset) const
{
    for (const auto &d : m_documents) {
        if (d.asset == asset)
            return &d;
    }
    return nullptr;
}

const LegalPurposeBinding *LegalReleaseBinding::purpose(const QString &id) const
{
    for (const auto &p : m_purposes) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

void LegalReleaseBinding::validateIdentity(const QString &channel, const QString &platform) const
{
    // The parameters hide the methods of the same name, so platform() and channel() can only be
    // reached through this->.
    if (environment() != QLatin1String("prod") || this->platform() != platform ||
        this->channel() != channel) {
        throw LegalFormatError(QStringLiteral("Legal release does not match this application"));
    }
}

void LegalReleaseBinding::verifyDocument(const QString &type, QByteArrayView bytes) const
{
    const LegalDocumentBinding *doc = document(type);
    // A type the release does not have fails with the same error as a wrong digest. The null test
    // must come first because the digest is read through doc.
    if (!doc || Sha256::hex(bytes) != doc->sha256)
        throw LegalFormatError(QStringLiteral("Legal document integrity failure"));
}

bool LegalReleaseBinding::sameConsentAs(const LegalReleaseBinding &other,
                                        const QString &purposeId) const
{
    if (environment() != other.environment())
        return false;
    const LegalPurposeBinding *mine = purpose(purposeId);
    const LegalPurposeBinding *theirs = other.purpose(purposeId);
    // A purpose missing from either release means no carry-over, even when both lack it.
    if (!mine || !theirs || mine->revision != theirs->revision ||
        mine->required != theirs->required) {
        return false;
    }
    // The basic consent stands for the whole required set, so that set must be equal on both
    // sides. The loop below walks only this release's purposes and would miss an extra one in the
    // other: if this release requires "bootstrap" and the other requires "bootstrap" and one more,
    // the loop finds its match, but the counts 1 and 2 differ.
    if (purposeId == QLatin1String("bootstrap")) {
        const auto requiredCount = [](const LegalReleaseBinding &b) {
            return std::count_if(b.m_purposes.begin(), b.m_purposes.end(),
                                 [](const LegalPurposeBinding &p) { return p.required; });
        };
        if (requiredCount(*this) != requiredCount(other))
            return false;
        for (const auto &p : m_purposes) {
            if (!p.required)
                continue;
            const LegalPurposeBinding *match = other.purpose(p.id);
            if (!match || !match->required || match->revision != p.revision)
                return false;
        }
    }
    // Documents are compared by type and digest alone, so a new revision name or asset path over
    // identical bytes keeps the consent, while one changed byte ends it.
    for (const auto &d : m_documents) {
        const LegalDocumentBinding *match = other.document(d.type);
        if (!match || match->sha256 != d.sha256)
            return false;
    }
    return true;
}

} // namespace orvat
