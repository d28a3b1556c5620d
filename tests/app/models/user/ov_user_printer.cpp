/*
 * Streams the compact JSON that toJson builds for a user.
 */
#include "ov_user_printer.h"

namespace orvat {

void PrintTo(const OVUser &user, std::ostream *out)
{
    *out << user.toJson().dump();
}

} // namespace orvat
