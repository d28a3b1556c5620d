#pragma once

#include <QString>
#include <optional>

namespace orvat {

// The positive `sub` claim of a three-part token's payload (base64url JSON
// object; the claim an integer, a whole number or a text of one). Nothing for
// anything else; never fails. The token is not verified: the claim only names
// whose local data a cache holds, never who the user is.
std::optional<qint64> accessTokenSubject(const std::optional<QString> &accessToken);

} // namespace orvat
