/*
 * Builds the JSON payload for each provider's credential and turns it into the text the REST calls
 * carry. Weixin and douyin share one shape through withCode, which holds just a platform and a
 * code, while Apple's payload also has the identity token and the nonce.
 */
#include "third_party_credential.h"

namespace orvat {

namespace {
ThirdPartyCredential withCode(const char *provider, const QString &code)
{
    OrderedJson payload = OrderedJson::object();
    payload["platform"] = "macOS";
    payload["authorization_code"] = code.toStdString();
    // Aggregate initialisation: the order has to match the members, provider first and then
    // payload.
    return {QString::fromLatin1(provider), std::move(payload)};
}
} // namespace

QString ThirdPartyCredential::encode() const
{
    return QString::fromUtf8(toJsonBytes(payload));
}

ThirdPartyCredential ThirdPartyCredential::apple(const QString &authorizationCode,
                                                 const QString &identityToken,
                                                 const QString &rawNonce)
{
    OrderedJson payload = OrderedJson::object();
    payload["platform"] = "ios";
    payload["authorization_code"] = authorizationCode.toStdString();
    payload["identity_token"] = identityToken.toStdString();
    // The nonce goes out unhashed because the request to Apple carried only its hash.
    payload["nonce"] = rawNonce.toStdString();
    return {QStringLiteral("apple"), std::move(payload)};
}

ThirdPartyCredential ThirdPartyCredential::weixin(const QString &authorizationCode)
{
    return withCode("weixin", authorizationCode);
}

ThirdPartyCredential ThirdPartyCredential::douyin(const QString &authorizationCode)
{
    return withCode("douyin", authorizationCode);
}

} // namespace orvat
