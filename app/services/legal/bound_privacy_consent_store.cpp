/*
 * Reduces a legal release to a fingerprint and treats consent as that fingerprint being stored
 * under the environment's key. The fingerprint is computed once, at construction. Accepting checks
 * the document assets, writes the fingerprint and reads it back; asking for the consent checks the
 * assets again before comparing. A missing document therefore throws instead of answering false.
 */
#include "bound_privacy_consent_store.h"

#include "app/models/legal/legal_errors.h"
#include "framework/crypto/sha256.h"
#include "framework/json/json.h"

#include <algorithm>

namespace orvat {

// The fingerprint is taken from m_binding, since the parameter has been moved from; m_binding must
// stay declared before m_fingerprint.
BoundPrivacyConsentStore::BoundPrivacyConsentStore(LegalReleaseBinding binding, Read read,
                                                   Write write, LegalAssetReader bytes)
    : m_binding(std::move(binding))
    , m_read(std::move(read))
    , m_write(std::move(write))
    , m_bytes(std::move(bytes))
    , m_fingerprint(fingerprintOf(m_binding))
{}

QString BoundPrivacyConsentStore::fingerprintOf(const LegalReleaseBinding &binding)
{
    auto documents = binding.documents();
    // Sorted so that the order in which the binding lists its entries does not change the hash and
    // void a stored consent.
    std::sort(documents.begin(), documents.end(),
              [](const auto &a, const auto &b) { return a.type < b.type; });
    QList<LegalPurposeBinding> required;
    for (const auto &purpose : binding.purposes()) {
        // Optional purposes are left out, so a new revision of one does not ask for consent again.
        if (purpose.required)
            required.append(purpose);
    }
    std::sort(required.begin(), required.end(),
              [](const auto &a, const auto &b) { return a.id < b.id; });

    OrderedJson documentRows = OrderedJson::array();
    for (const auto &doc : documents)
        documentRows.push_back(OrderedJson::array(
            {toStdString(doc.type), toStdString(doc.revision), toStdString(doc.sha256)}));
    OrderedJson purposeRows = OrderedJson::array();
    for (const auto &purpose : required)
        purposeRows.push_back(
            OrderedJson::array({toStdString(purpose.id), toStdString(purpose.revision)}));

    OrderedJson subject = OrderedJson::object();
    subject["environment"] = toStdString(binding.environment());
    subject["consent_set"] = toStdString(binding.consentSet());
    subject["documents"] = std::move(documentRows);
    subject["required_purposes"] = std::move(purposeRows);
    return Sha256::hex(toJsonBytes(subject));
}

QString BoundPrivacyConsentStore::key() const
{
    return QStringLiteral("privacy_bound_consent_") + m_binding.environment();
}

void BoundPrivacyConsentStore::verifyAssets() const
{
    for (const auto &doc : m_binding.documents()) {
        const auto bytes = m_bytes(doc.asset);
        if (!bytes)
            throw LegalFormatError(QStringLiteral("Legal document integrity failure"));
        m_binding.verifyDocument(doc.type, *bytes);
    }
}

QCoro::Task<> BoundPrivacyConsentStore::accept() const
{
    // Passes a copy, so the coroutine owns its data and may outlive this object.
    return acceptWith(*this);
}

QCoro::Task<> BoundPrivacyConsentStore::acceptWith(BoundPrivacyConsentStore store)
{
    store.verifyAssets();
    const QString key = store.key();
    auto writing = store.m_write(key, store.m_fingerprint);
    const bool written = co_await std::move(writing);
    if (!written)
        throw LegalStateError(QStringLiteral("Consent write failed"));
    // A write reported as successful is not enough; an absent or different value also fails.
    if (store.m_read(store.key()) != store.m_fingerprint)
        throw LegalStateError(QStringLiteral("Privacy choice was not persisted"));
}

bool BoundPrivacyConsentStore::readAccepted() const
{
    verifyAssets();
    return m_read(key()) == m_fingerprint;
}

} // namespace orvat
