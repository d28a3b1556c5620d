#pragma once

#include "framework/json/json.h"

#include <QString>

namespace orvat {

// What an outside identity provider vouched for: the provider ("apple",
// "weixin", "douyin") and its payload, which the REST calls carry as JSON text.
struct ThirdPartyCredential
{
    QString provider;
    OrderedJson payload;

    // The `provider_credential` of the sign-in and binding calls.
    QString encode() const;

    static ThirdPartyCredential apple(const QString &authorizationCode,
                                      const QString &identityToken, const QString &rawNonce);
    static ThirdPartyCredential weixin(const QString &authorizationCode);
    static ThirdPartyCredential douyin(const QString &authorizationCode);

    friend bool operator==(const ThirdPartyCredential &, const ThirdPartyCredential &) = default;
};

} // namespace orvat
