#pragma once

#include "app/models/user/ov_user.h"

#include <ostream>

namespace orvat {

// Failing expectations show a user as its JSON form.
void PrintTo(const OVUser &user, std::ostream *out);

} // namespace orvat
