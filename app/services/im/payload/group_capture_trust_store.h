#pragma once

#include "app/models/im/payload/im_group_capture_trust.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

namespace orvat {

// The capture trust of the groups the signed-in account has opened, by IM
// group id, and that account's id. The capture-notice reading of every
// received group message consults it; the group capture coordinator fills it.
// Everything it holds belongs to one session identity.
class GroupCaptureTrustStore
{
public:
    // Keeps `trust` as its group's latest; one without a chat group or an IM
    // group is ignored.
    void remember(const ImGroupCaptureTrust &trust);
    void clear();
    std::optional<ImGroupCaptureTrust> contextFor(const QString &providerGroupId) const;

    // The signed-in account (trimmed user id), compared with a notice's actor.
    std::optional<QString> signedInUserId() const { return m_signedInUserId; }
    // Forgets every group and takes the new account (none when signed out).
    void resetForAccount(const std::optional<QString> &userId);

private:
    QHash<QString, ImGroupCaptureTrust> m_trust;
    std::optional<QString> m_signedInUserId;
};

// One store for the app; it empties itself whenever the session identity changes.
std::shared_ptr<GroupCaptureTrustStore> makeGroupCaptureTrustStore(Ref &ref);
inline const Provider<std::shared_ptr<GroupCaptureTrustStore>>
    groupCaptureTrustStoreProvider(makeGroupCaptureTrustStore);

} // namespace orvat
