#pragma once

#include "framework/json/json.h"
#include "user_store.h"

#include <QHash>
#include <QString>

namespace orvat::standin {

class World;

// What the test control changed about the accounts' own profiles; kept until
// the stand-in stops.
struct MeProfileOverrides
{
    // The status of an account's newest creator application; "none" when unset.
    QHash<qint64, QString> applicationStatus;
    // The next reads of GET /me that fail with `failingStatus` (502 or 503).
    int failingReads = 0;
    int failingStatus = 503;
};

// GET /me and the onboarding answer: the profile with the statistics counted
// from the world, the creator record for a creator, the newest creator
// application and what the account may do.
OrderedJson meProfileJson(World &world, const UserRecord &user,
                          const MeProfileOverrides &overrides);

// The creator level shown for a creator with `followers`: "lv1" to "lv5".
QString creatorLevelFor(qint64 followers);

} // namespace orvat::standin
