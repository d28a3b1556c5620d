/*
 * Decides whether a consent event has the required shape, without changing it. The check works
 * from the outside in: the event's scope and account id, then the proof's environment and
 * acceptance, its two ids, and last its documents. The first failed check ends it with false, and
 * the caller is not told which one it was.
 */
#include "legal_consent_event.h"

#include "legal_patterns.h"
#include "remote_legal_update.h"

#include <QSet>

namespace orvat {

namespace {
std::optional<QString> textOf(const OrderedJson &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return toQString(it->get<std::string>());
}

bool validDocuments(const OrderedJson &documents)
{
    if (!documents.is_array() || documents.size() != 2)
        return false;
    // Two entries, both of an allowed type and with no type repeated, must be one privacy policy
    // and one user agreement, so no separate test for a missing type is needed.
    QSet<QString> types;
    for (const auto &doc : documents) {
        if (!doc.is_object())
            return false;
        const auto type = textOf(doc, "type");
        const auto revision = textOf(doc, "revision");
        const auto sha = textOf(doc, "sha256");
        if (!type || (*type != QLatin1String("privacy_policy") &&
                      *type != QLatin1String("user_agreement"))) {
            return false;
        }
        if (types.contains(*type) || !revision || !LegalPatterns::isDocumentRevision(*revision) ||
            !sha || !LegalPatterns::isSha256Hex(*sha)) {
            return false;
        }
        types.insert(*type);
    }
    return true;
}
} // namespace

bool isValidLegalConsentEvent(const OrderedJson &event, const QString &environment)
{
    if (!event.is_object())
        return false;
    const auto scope = textOf(event, "scope");
    if (!scope || !RemoteLegalUpdate::isScope(*scope))
        return false;
    // An explicit null fails as well: an event without an account has to leave the key out.
    if (const auto account = event.find("account_id");
        account != event.end() && !account->is_string()) {
        return false;
    }
    const auto proofIt = event.find("legal_proof");
    if (proofIt == event.end() || !proofIt->is_object())
        return false;
    const OrderedJson &proof = *proofIt;
    const auto accepted = proof.find("accepted");
    // A missing environment is an empty optional and differs even from an empty text. Acceptance
    // must be the boolean true; 1 or "true" fails.
    if (textOf(proof, "environment") != environment || accepted == proof.end() ||
        !accepted->is_boolean() || !accepted->get<bool>()) {
        return false;
    }
    const auto eventId = textOf(proof, "event_id");
    const auto releaseId = textOf(proof, "release_id");
    if (!eventId || !LegalPatterns::isEventId(*eventId) || !releaseId ||
        !LegalPatterns::isReleaseId(*releaseId)) {
        return false;
    }
    const auto documents = proof.find("documents");
    return documents != proof.end() && validDocuments(*documents);
}

} // namespace orvat
