#pragma once

#include <QString>

// The locations the signed-out and onboarding pages navigate to. They are
// what the route table maps to those pages.
namespace orvat::AuthRoutePaths {

inline QString login()
{
    return QStringLiteral("/login");
}
inline QString registration()
{
    return QStringLiteral("/register");
}
inline QString findPassword()
{
    return QStringLiteral("/find-password");
}
inline QString passwordSetup()
{
    return QStringLiteral("/password-setup");
}
inline QString resetPassword()
{
    return QStringLiteral("/reset-password");
}
inline QString providerPhoneBinding()
{
    return QStringLiteral("/provider-phone-binding");
}
inline QString legalUserPolicy()
{
    return QStringLiteral("/legal/user-policy");
}
inline QString legalPrivacyAgreement()
{
    return QStringLiteral("/legal/privacy-agreement");
}
inline QString onboardingProfile()
{
    return QStringLiteral("/onboarding/profile");
}
inline QString onboardingInterests()
{
    return QStringLiteral("/onboarding/interests");
}

} // namespace orvat::AuthRoutePaths
