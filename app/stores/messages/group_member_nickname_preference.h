#pragma once

#include "framework/plugins/preferences.h"
#include "framework/state/provider.h"

#include <QString>

namespace orvat {

// "im_group_show_member_nickname_" and the chat group id in decimal.
QString groupShowMemberNicknameKey(qint64 chatGroupId);

// Whether a group chat shows its members' nicknames on this device; true when
// nothing is stored. Per device, not per account.
QCoro::Task<bool> readGroupShowMemberNickname(Ref ref, qint64 chatGroupId);
inline const FutureProviderFamily<bool, qint64>
    groupShowMemberNicknameProvider(readGroupShowMemberNickname, AutoDispose);

// Stores the choice; false when the store refused it. Callers invalidate the
// group's provider afterwards.
QCoro::Task<bool> setGroupShowMemberNickname(Preferences preferences, qint64 chatGroupId,
                                             bool show);

} // namespace orvat
