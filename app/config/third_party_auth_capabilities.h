#pragma once

#include "framework/state/provider.h"

#include <QSet>
#include <QString>

namespace orvat {

// Whether the account page lists the outside sign-in providers.
enum class AccountBindingSection { Shown, Hidden };

// Which outside sign-in providers this platform can sign in with or bind.
class ThirdPartyAuthCapabilities
{
public:
    ThirdPartyAuthCapabilities(QSet<QString> signInProviders, QSet<QString> bindableProviders,
                               AccountBindingSection bindingSection = AccountBindingSection::Shown);

    // This desktop build: none of either; the providers are listed, so the
    // user sees which ones the account has.
    static ThirdPartyAuthCapabilities forThisPlatform();

    bool supports(const QString &provider) const { return m_signIn.contains(provider); }
    bool hasAny() const { return !m_signIn.isEmpty(); }
    bool canManageAccountBinding(const QString &provider) const
    {
        return m_bindable.contains(provider);
    }
    bool showsAccountBindings() const { return m_bindingSection == AccountBindingSection::Shown; }

private:
    QSet<QString> m_signIn;
    QSet<QString> m_bindable;
    AccountBindingSection m_bindingSection;
};

// The build's identifiers at the outside sign-in services. This build carries
// none, so no provider counts as configured.
struct ThirdPartyAuthConfig
{
    QString weixinAppId;
    QString weixinUniversalLink;
    QString douyinClientKey;
    QString appleServiceId;

    // "apple" never; "weixin" and "douyin" when their identifier is not blank.
    bool isConfigured(const QString &provider) const;
};

const ThirdPartyAuthConfig &thirdPartyAuthConfig();

inline const Provider<ThirdPartyAuthCapabilities> thirdPartyAuthCapabilitiesProvider([](Ref &) {
    return ThirdPartyAuthCapabilities::forThisPlatform();
});

} // namespace orvat
