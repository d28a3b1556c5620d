/*
 * Copies a release's id, environment and document digests, together with the caller's event id,
 * into the JSON proof of one consent.
 */
#include "legal_consent_proof.h"

namespace orvat {

OrderedJson legalConsentProof(const LegalReleaseBinding &release, const QString &eventId)
{
    OrderedJson documents = OrderedJson::array();
    for (const auto &doc : release.documents()) {
        // The asset path is left out; type, revision and digest are what the proof records of a
        // document.
        OrderedJson entry = OrderedJson::object();
        entry["type"] = toStdString(doc.type);
        entry["revision"] = toStdString(doc.revision);
        entry["sha256"] = toStdString(doc.sha256);
        documents.push_back(std::move(entry));
    }
    OrderedJson proof = OrderedJson::object();
    proof["event_id"] = toStdString(eventId);
    proof["release_id"] = toStdString(release.releaseId());
    proof["environment"] = toStdString(release.environment());
    proof["accepted"] = true;
    proof["documents"] = std::move(documents);
    return proof;
}

} // namespace orvat
