#pragma once

#include "framework/json/json.h"

#include <QString>

namespace orvat::standin {

// A consent proof as clients send it: which release, which documents (by
// revision and digest) and which consent event.
struct ConsentProof
{
    QString eventId;
    QString releaseId;
    QString environment;
    Json documents; // [{type, revision, sha256}] in the order sent
};

// Reads and checks a proof object: `event_id` a lower-case UUID, `release_id`
// "^[A-Za-z0-9_.+-]{1,80}$", `environment` "prod" or "test", `accepted` true
// and exactly the two documents "privacy_policy" and "user_agreement", each
// with a revision "^[A-Za-z0-9_-]{1,80}$" and a lower-case SHA-256 digest.
// Refuses anything else with 400 40001 naming `owner`.
ConsentProof readConsentProof(const Json &value, const QString &owner);

// Checks the `consents` of a legal-bound sign-in or registration: one
// accepted entry for each of the two documents.
void checkSignInConsents(const Json &value, const QString &owner);

// The consent scopes a remote legal update may be accepted for.
bool isConsentScope(const QString &scope);

} // namespace orvat::standin
