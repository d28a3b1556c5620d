#pragma once

#include "app/models/mine/mine_privacy_settings.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace orvat {

// Who may see the account's posts. Fails with ApiException.
class MinePrivacyRepository
{
public:
    virtual ~MinePrivacyRepository() = default;

    virtual QCoro::Task<MinePrivacySettings> fetchSettings() = 0;
    // `visibility` is the wire value: "public", "friends" or "private".
    // Answers the settings as saved.
    virtual QCoro::Task<MinePrivacySettings> updatePostVisibility(QString visibility) = 0;
};

} // namespace orvat
