#pragma once

#include <QtGlobal>

namespace orvat::standin {

class World;

// Demo phones of the account settings.
inline const char *const kBlockedDemoPhones[] = {"13800000031", "13800000032", "13800000033"};
// Signs in with the password "abc12345", to try changing it and cancelling.
inline const char *const kPasswordDemoPhone = "13800000020";

// 13800000001: "weixin" bound, three blocked accounts, a public-number change
// ten days ago (so still in its cooldown). Runs once per world.
void seedAccountSettings(World &world, int passwordIterations, qint64 now);

} // namespace orvat::standin
