#pragma once

#include "provider_login_result.h"

#include <QDateTime>
#include <optional>

namespace orvat {

// What the sign-in page hands the password set-up page when a sign-in stops
// at setting a password.
struct PasswordSetupArgs
{
    QString passwordSetupToken;
    std::optional<QDateTime> expiresAt;
    bool fromSignIn = true;

    // Nothing unless `result` requires a password set-up.
    static std::optional<PasswordSetupArgs> from(const ProviderLoginResult &result);

    friend bool operator==(const PasswordSetupArgs &, const PasswordSetupArgs &) = default;
};

// What the sign-in page hands the phone-binding page when an outside sign-in
// stops at binding a phone number.
struct ProviderPhoneBindingArgs
{
    QString stateToken;
    std::optional<QDateTime> expiresAt;
    bool fromSignIn = true;

    // Nothing unless `result` requires a phone binding.
    static std::optional<ProviderPhoneBindingArgs> from(const ProviderLoginResult &result);

    friend bool operator==(const ProviderPhoneBindingArgs &,
                           const ProviderPhoneBindingArgs &) = default;
};

} // namespace orvat
