#pragma once

#include <QString>
#include <QtGlobal>

namespace orvat::standin {

class World;

// The demo world: the interest catalogue, three accounts (13800000001 with a
// complete profile, 13800000002 still to be onboarded, 13800000003 restricted)
// and some consent history; the first two are friends. The social world
// (seedSocialWorld) adds more accounts, friends, groups and notices. Demo
// accounts have no password: they sign in with the SMS code printed on the
// console (or set one through password reset).
void seedWorld(World &world, qint64 now);

// The consent history every demo account starts with.
void seedLegalHistory(World &world, qint64 userId, qint64 now);

// The demo share links (a public post, a restricted community, an expired
// creator) and the web pages the previewer knows; part of seedWorld, and
// added alone to a world made before they existed.
void seedSharing(World &world, qint64 now);

// The two demo accounts 13800000001 and 13800000002 as friends of each
// other; part of seedWorld, and added alone to a world made before friends.
void seedFriendships(World &world, qint64 now);

// The demo share tokens.
QString demoPublicShareToken();
QString demoRestrictedShareToken();
QString demoExpiredShareToken();

} // namespace orvat::standin
