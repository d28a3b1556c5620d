#pragma once

#include <QtGlobal>

namespace orvat::standin {

class World;

// The demo world: the interest catalogue, three accounts (13800000001 with a
// complete profile, 13800000002 still to be onboarded, 13800000003 restricted)
// and some consent history. Demo accounts have no password: they sign in with
// the SMS code printed on the console (or set one through password reset).
void seedWorld(World &world, qint64 now);

} // namespace orvat::standin
