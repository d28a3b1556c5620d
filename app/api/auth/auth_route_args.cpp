/*
 * Turns a pending sign-in result into page arguments; the requirement check guarantees a filled
 * token before it is dereferenced, while an absent expiry is passed on as absent.
 */
#include "auth_route_args.h"

namespace orvat {

std::optional<PasswordSetupArgs> PasswordSetupArgs::from(const ProviderLoginResult &result)
{
    if (!result.requiresPasswordSetup())
        return std::nullopt;
    return PasswordSetupArgs{*result.passwordSetupToken, result.passwordSetupExpiresAt, true};
}

std::optional<ProviderPhoneBindingArgs>
ProviderPhoneBindingArgs::from(const ProviderLoginResult &result)
{
    if (!result.requiresPhoneBinding())
        return std::nullopt;
    return ProviderPhoneBindingArgs{*result.stateToken, result.stateExpiresAt, true};
}

} // namespace orvat
