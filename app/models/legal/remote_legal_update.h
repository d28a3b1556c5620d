#pragma once

#include "framework/json/json.h"
#include "legal_release_binding.h"

#include <QDateTime>
#include <optional>

namespace orvat {

// A legal release published after this build: a release object with a
// "remote_update" member naming its consent scope, whether the user must
// consent again and its place in the order of publication. Two updates are
// the same release exactly when their digests are equal.
class RemoteLegalUpdate
{
public:
    // Nothing when the update is not for this installation (another
    // environment, client release or platform) or not effective at `now`;
    // a LegalFormatError when it is malformed.
    static std::optional<RemoteLegalUpdate>
    parse(const OrderedJson &object, const LegalReleaseBinding &inForce, const QDateTime &now);

    // The object as received, to store and to parse again.
    const OrderedJson &raw() const { return m_raw; }
    const LegalReleaseBinding &binding() const { return m_binding; }
    qint64 sequence() const { return m_sequence; }
    const QString &scope() const { return m_scope; }
    bool requiresConsent() const { return m_requiresConsent; }
    // SHA-256 of the canonical JSON of the received object.
    const QString &digest() const { return m_digest; }
    qint64 legalVersion() const { return m_binding.legalVersion().value_or(0); }

    // The scope when consent is required, otherwise "notice": the state holds
    // at most one update per scope key.
    QString scopeKey() const;

    // The consent proof of this release under `eventId`.
    OrderedJson proof(const QString &eventId) const;

    static bool isScope(const QString &scope);

private:
    RemoteLegalUpdate(OrderedJson raw, LegalReleaseBinding binding)
        : m_raw(std::move(raw))
        , m_binding(std::move(binding))
    {}

    OrderedJson m_raw;
    LegalReleaseBinding m_binding;
    qint64 m_sequence = 0;
    QString m_scope;
    bool m_requiresConsent = false;
    QString m_digest;
};

} // namespace orvat
