#pragma once

#include "framework/json/json.h"

#include <QString>

namespace orvat {

// A request to join a group, listed for its managers.
struct ChatGroupJoinApplication
{
    qint64 id = 0;
    qint64 userId = 0;
    QString nickname = QStringLiteral("申请人");
    QString applicationMessage;
    QString status = QStringLiteral("pending");
    // "self", or "member_invite" when a member invited the user.
    QString requestSource = QStringLiteral("self");

    static ChatGroupJoinApplication fromJson(const Json &object);

    bool isMemberInvite() const { return requestSource == QStringLiteral("member_invite"); }

    friend bool operator==(const ChatGroupJoinApplication &,
                           const ChatGroupJoinApplication &) = default;
};

} // namespace orvat
