#pragma once

#include "framework/json/json.h"
#include "http/router.h"
#include "user_store.h"

#include <QString>

namespace orvat::standin {

struct EndpointContext;
class World;

inline constexpr qint64 kSorvIdCooldownDays = 180;
inline constexpr qint64 kContactDiscoveryNoticeVersion = 1;

// The account's own settings: profile options, the public number, privacy,
// the block list (its lifting; blocking is the user block route's), account
// cancellation, contact-discovery consent, and the control that restores a
// cancelled account.
void addAccountSettingsRoutes(Router &router, EndpointContext &context);

// PATCH /me/profile: checks "If-Match" against the profile version (409
// 40904), the nickname (1 to 20 characters as people count them), the bio
// (at most 240), the gender, a birthday between 1900 and today, a known
// occupation and a region path of the catalogue, and an avatar the account
// uploaded; saves and answers the account as it is now.
UserRecord patchOwnProfile(EndpointContext &context, const RouteContext &route);

// What GET /me adds from these settings: bio, gender, birthday, occupation,
// region and the bound outside sign-ins.
void addAccountProfileSettings(World &world, const UserRecord &user, OrderedJson &json);

// Who may see an account's posts: "public", "friends" or "private".
QString postVisibilityOf(World &world, qint64 userId);
// The rule for listing `owner`'s posts to `viewer`: the owner always;
// "friends" lets friends and followers of the owner's creator record in.
bool mayViewPostsOf(World &world, qint64 ownerUserId, qint64 viewerUserId);

} // namespace orvat::standin
