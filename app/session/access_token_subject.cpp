/*
 * Reads the account number out of an access token by decoding its middle part and taking the "sub"
 * claim. Each stage that does not fit ends in an empty result rather than an error.
 */
#include "access_token_subject.h"

#include "framework/crypto/base64.h"
#include "framework/json/json.h"

#include <cmath>

namespace orvat {

namespace {

std::optional<qint64> integerText(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are allowed, so " 42 " gives 42, while "42a" gives nothing.
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<qint64> claimValue(const Json &claim)
{
    if (claim.is_number_integer())
        return claim.get<qint64>();
    if (claim.is_number_float()) {
        const double value = claim.get<double>();
        // 42.0 is accepted and 42.5 is not. The bound lies just under 2^53, up to which a double
        // holds every whole number exactly, and keeps the cast in range.
        if (!std::isfinite(value) || std::trunc(value) != value || std::abs(value) > 9.0e15)
            return std::nullopt;
        return static_cast<qint64>(value);
    }
    if (claim.is_string())
        return integerText(claim.get<QString>());
    return std::nullopt;
}

} // namespace

std::optional<qint64> accessTokenSubject(const std::optional<QString> &accessToken)
{
    if (!accessToken || accessToken->isEmpty())
        return std::nullopt;
    const QStringList parts = accessToken->split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    const std::optional<QByteArray> payload = Base64::decodeUrl(parts[1]);
    if (!payload)
        return std::nullopt;
    const std::optional<Json> claims = tryParseJson(*payload);
    if (!claims || !claims->is_object() || !claims->contains("sub"))
        return std::nullopt;
    const std::optional<qint64> subject = claimValue((*claims)["sub"]);
    if (!subject || *subject <= 0)
        return std::nullopt;
    return subject;
}

} // namespace orvat
