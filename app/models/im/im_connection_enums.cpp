/*
 * Turns three IM enums into the fixed English names their enumerators carry, by using the enum
 * value as an index into a constant array. Each array must list its names in the declaration order
 * of the enum.
 */
#include "im_connection_enums.h"

#include <array>

namespace orvat {

QString imConnectionStateName(ImConnectionState state)
{
    // The index is not range-checked, so a new enumerator needs its name here at the same position
    // and a larger array size.
    static constexpr std::array<const char *, 7> names{
        "idle", "connecting", "connected", "reconnecting", "disconnected", "kickedOut", "failed"};
    return QLatin1String(names[static_cast<std::size_t>(state)]);
}

QString imFailureKindName(ImFailureKind kind)
{
    static constexpr std::array<const char *, 5> names{
        "transient", "credentialExpired", "configuration", "accountRejected", "unknown"};
    return QLatin1String(names[static_cast<std::size_t>(kind)]);
}

QString imSdkLoginStatusName(ImSdkLoginStatus status)
{
    static constexpr std::array<const char *, 4> names{"loggedOut", "loggingIn", "loggedIn",
                                                       "unknown"};
    return QLatin1String(names[static_cast<std::size_t>(status)]);
}

} // namespace orvat
