#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// The answer to creating an invite code.
struct ChatGroupInviteCode
{
    QString inviteCode;
    std::optional<QDateTime> expiresAt;
    // Without `code_delivery`: "initial" when the code has non-blank text,
    // else "not_recoverable".
    QString codeDelivery;

    static ChatGroupInviteCode fromJson(const Json &object);

    // Only a code delivered now ("initial") is shown.
    bool canDisplay() const;

    friend bool operator==(const ChatGroupInviteCode &, const ChatGroupInviteCode &) = default;
};

} // namespace orvat
