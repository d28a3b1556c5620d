#pragma once

#include "app/models/friend/user_display_names.h"
#include "framework/state/provider.h"

#include <memory>

namespace orvat {

// The resolver of shown names for the session: the remarks on friends by
// user id (and creator id), without friends removed here or whose private
// chat ended, nor the user's own id; and every remark by IM user id. Empty
// while signed out or signing out. Each change is a new object.
std::shared_ptr<const UserDisplayNames> userDisplayNamesOf(Ref &ref);
inline const Provider<std::shared_ptr<const UserDisplayNames>>
    userDisplayNamesProvider(userDisplayNamesOf);

} // namespace orvat
