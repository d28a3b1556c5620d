#pragma once

#include "app/models/user/ov_user.h"
#include "framework/json/json.h"

#include <QDateTime>
#include <optional>

namespace orvat {

// A signed-in session as the service hands it out after a sign-in,
// registration, password set-up or phone binding.
struct AuthSessionResult
{
    QString authenticationStatus = QStringLiteral("authenticated");
    std::optional<QString> sessionId;
    QString accessToken;
    QString refreshToken;
    QString tokenType = QStringLiteral("Bearer");
    std::optional<QDateTime> accessExpiresAt;
    std::optional<QDateTime> refreshExpiresAt;
    QString nextStep; // "complete_profile" or "entry_home"
    OVUser user;

    // Strict: the tokens, `next_step` and the `user` object are required
    // (JsonTypeError), a time present but no ISO-8601 text fails
    // (FormatException). A missing status reads "authenticated", a missing
    // token type "Bearer".
    static AuthSessionResult fromJson(const Json &json);
    // The same nine keys; absent values as null, times as ISO-8601 UTC text.
    OrderedJson toJson() const;

    friend bool operator==(const AuthSessionResult &, const AuthSessionResult &) = default;
};

} // namespace orvat
