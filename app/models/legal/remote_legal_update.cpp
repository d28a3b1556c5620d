/*
 * Reads a received update against the release in force on this installation. parse() first checks
 * the shape of the members it needs, then whether the update is addressed here, and only then has
 * LegalReleaseBinding read the whole release. After that come the effective time, the document
 * paths and the purpose behind the scope. A malformed object ends in an exception, one that does
 * not apply in an empty result, and the order of the steps decides which of the two a doubtful
 * object gets.
 */
#include "remote_legal_update.h"

#include "canonical_json.h"
#include "legal_consent_proof.h"
#include "legal_errors.h"
#include "legal_patterns.h"

#include <algorithm>
#include <limits>

namespace orvat {

namespace {

[[noreturn]] void invalid()
{
    throw LegalFormatError(QStringLiteral("Invalid remote legal update"));
}

const OrderedJson *member(const OrderedJson &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool containsText(const OrderedJson &array, const QString &text)
{
    const std::string wanted = toStdString(text);
    return std::any_of(array.begin(), array.end(), [&](const OrderedJson &element) {
        return element.is_string() && element.get<std::string>() == wanted;
    });
}

// The upper bound keeps the later cast to qint64 exact: 9223372036854775807 is accepted, one more
// is not.
bool isPositiveInteger(const OrderedJson &value)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() > 0 &&
               value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max());
    return value.is_number_integer() && value.get<std::int64_t>() > 0;
}

} // namespace

bool RemoteLegalUpdate::isScope(const QString &scope)
{
    return scope == QLatin1String("bootstrap") || scope == QLatin1String("contact_match") ||
           scope == QLatin1String("diagnostic_feedback");
}

std::optional<RemoteLegalUpdate> RemoteLegalUpdate::parse(const OrderedJson &object,
                                                          const LegalReleaseBinding &inForce,
                                                          const QDateTime &now)
{
    if (!object.is_object())
        invalid();
    const OrderedJson *remote = member(object, "remote_update");
    if (!remote || !remote->is_object())
        invalid();
    const OrderedJson *sequence = member(*remote, "sequence");
    const OrderedJson *consentFlag = member(*remote, "requires_consent");
    const OrderedJson *scope = member(*remote, "scope");
    const OrderedJson *clientReleases = member(*remote, "client_release_ids");
    const OrderedJson *platforms = member(object, "platforms");
    if (!sequence || !isPositiveInteger(*sequence) || !consentFlag || !consentFlag->is_boolean() ||
        !scope || !scope->is_string() || !isScope(toQString(scope->get<std::string>())) ||
        !clientReleases || !clientReleases->is_array() || !platforms || !platforms->is_array()) {
        invalid();
    }

    // This comes before the full reading, so an update for another platform gives nothing even if
    // its documents are malformed. An environment that is missing or not a text also counts as not
    // for this installation.
    const OrderedJson *environment = member(object, "environment");
    if (!environment || !environment->is_string() ||
        toQString(environment->get<std::string>()) != inForce.environment() ||
        !containsText(*clientReleases, inForce.clientReleaseId()) ||
        !containsText(*platforms, inForce.platform())) {
        return std::nullopt;
    }

    // The update lists its "platforms", while the release reading requires a single "platform" and
    // a "channel", so both are filled in from the release in force. This is done on a copy because
    // the raw object and its digest must stay as received.
    OrderedJson copy = object;
    copy["platform"] = toStdString(inForce.platform());
    copy["channel"] = toStdString(inForce.channel());
    RemoteLegalUpdate update(object, LegalReleaseBinding::fromJson(copy));
    // The release reading leaves the version optional, but here both sides need one. The check
    // precedes the time check, so an update without a version throws even when it is not yet
    // effective.
    if (!update.m_binding.legalVersion() || !inForce.legalVersion())
        throw LegalFormatError(QStringLiteral("Missing unified legal version"));
    // An update whose effective time equals `now` already applies; only a later one is held back.
    if (update.m_binding.effectiveAt() > now)
        return std::nullopt;

    // The asset must be the very path derived from the revision, so the two cannot name different
    // documents.
    for (const auto &doc : update.m_binding.documents()) {
        if (!LegalPatterns::isDocumentRevision(doc.revision) ||
            doc.asset != LegalPatterns::assetOfRevision(doc.revision)) {
            throw LegalFormatError(QStringLiteral("Invalid remote document path"));
        }
    }

    update.m_scope = toQString(scope->get<std::string>());
    update.m_requiresConsent = consentFlag->get<bool>();
    update.m_sequence = sequence->is_number_unsigned() ? qint64(sequence->get<std::uint64_t>())
                                                       : sequence->get<std::int64_t>();
    // The scope must be the id of a purpose in this same release, and that purpose is required
    // exactly when the scope is "bootstrap". A "contact_match" purpose marked required is refused,
    // and so is an optional "bootstrap".
    const LegalPurposeBinding *purpose = update.m_binding.purpose(update.m_scope);
    const bool bootstrap = update.m_scope == QLatin1String("bootstrap");
    if (!purpose || purpose->required != bootstrap)
        throw LegalFormatError(QStringLiteral("Unsupported purpose"));

    // Taken from the received object and not from the copy, so the filled-in platform and channel
    // do not affect it.
    update.m_digest = canonicalJsonDigest(object);
    return update;
}

QString RemoteLegalUpdate::scopeKey() const
{
    return m_requiresConsent ? m_scope : QStringLiteral("notice");
}

OrderedJson RemoteLegalUpdate::proof(const QString &eventId) const
{
    return legalConsentProof(m_binding, eventId);
}

} // namespace orvat
