/*
 * Describes which outside sign-in providers can be used and whether their app identifiers are
 * filled in. For this platform both provider sets are empty, yet the account binding section is
 * still shown.
 */
#include "third_party_auth_capabilities.h"

namespace orvat {

ThirdPartyAuthCapabilities::ThirdPartyAuthCapabilities(QSet<QString> signInProviders,
                                                       QSet<QString> bindableProviders,
                                                       AccountBindingSection bindingSection)
    : m_signIn(std::move(signInProviders))
    , m_bindable(std::move(bindableProviders))
    , m_bindingSection(bindingSection)
{}

ThirdPartyAuthCapabilities ThirdPartyAuthCapabilities::forThisPlatform()
{
    return ThirdPartyAuthCapabilities({}, {}, AccountBindingSection::Shown);
}

// An identifier of only spaces counts as not configured, and so does an unknown provider name.
bool ThirdPartyAuthConfig::isConfigured(const QString &provider) const
{
    if (provider == QLatin1String("weixin"))
        return !weixinAppId.trimmed().isEmpty();
    if (provider == QLatin1String("douyin"))
        return !douyinClientKey.trimmed().isEmpty();
    return false;
}

const ThirdPartyAuthConfig &thirdPartyAuthConfig()
{
    // Built on the first call and shared by all callers.
    static const ThirdPartyAuthConfig config{};
    return config;
}

} // namespace orvat
