#pragma once

#include "app/models/user/ov_user.h"
#include "framework/state/provider.h"

#include <optional>

namespace orvat {

// The current user for screens: follows every change of the manager.
class OVCurrentUserController : public Notifier<std::optional<OVUser>>
{
protected:
    std::optional<OVUser> build() override;
};

inline const NotifierProvider<OVCurrentUserController> ovCurrentUserProvider;

} // namespace orvat
