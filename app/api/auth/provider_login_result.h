#pragma once

#include "auth_session_result.h"

#include <QDateTime>
#include <optional>

namespace orvat {

// The answer to a sign-in that may stop at a pending step: a session when
// the status is "authenticated", otherwise what the next page needs to go on
// (phone binding after an outside sign-in, or a password to set up).
struct ProviderLoginResult
{
    QString status = QStringLiteral("authenticated");
    std::optional<AuthSessionResult> session;
    std::optional<QString> stateToken;
    std::optional<QDateTime> stateExpiresAt;
    std::optional<QString> provider;
    std::optional<QString> passwordSetupToken;
    std::optional<QDateTime> passwordSetupExpiresAt;

    bool requiresPhoneBinding() const;
    bool requiresPasswordSetup() const;

    // An "authenticated" answer is read strictly as a session; the pending
    // fields are read leniently (an unreadable time is no time).
    static ProviderLoginResult fromJson(const Json &json);

    friend bool operator==(const ProviderLoginResult &, const ProviderLoginResult &) = default;
};

} // namespace orvat
