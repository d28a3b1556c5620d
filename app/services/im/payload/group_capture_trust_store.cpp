/*
 * Holds capture trust per IM group for one signed-in account, and drops it all when the session
 * listener reports an identity.
 */
#include "group_capture_trust_store.h"

#include "app/session/session_store.h"

namespace orvat {

void GroupCaptureTrustStore::remember(const ImGroupCaptureTrust &trust)
{
    // An id with outer blanks is refused, not repaired: " g1 " differs from its trimmed form "g1".
    // contextFor looks ids up exactly as given.
    const QString groupId = trust.providerGroupId.trimmed();
    if (trust.chatGroupId <= 0 || groupId.isEmpty() || groupId != trust.providerGroupId)
        return;
    m_trust.insert(groupId, trust);
}

void GroupCaptureTrustStore::clear()
{
    m_trust.clear();
}

std::optional<ImGroupCaptureTrust>
GroupCaptureTrustStore::contextFor(const QString &providerGroupId) const
{
    const auto it = m_trust.constFind(providerGroupId);
    if (it == m_trust.constEnd())
        return std::nullopt;
    return *it;
}

void GroupCaptureTrustStore::resetForAccount(const std::optional<QString> &userId)
{
    m_trust.clear();
    m_signedInUserId = userId;
}

std::shared_ptr<GroupCaptureTrustStore> makeGroupCaptureTrustStore(Ref &ref)
{
    auto store = std::make_shared<GroupCaptureTrustStore>();
    ref.listen(
        sessionIdentityProvider,
        [store](const SessionIdentity *, const SessionIdentity &identity) {
            // An empty user id counts as signed out. The lambda holds its own shared_ptr, so the
            // store lives as long as the listener.
            const bool signedIn = identity.userId && !identity.userId->isEmpty();
            store->resetForAccount(signedIn ? identity.userId : std::nullopt);
        },
        Fire::Immediately);
    return store;
}

} // namespace orvat
