#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// One member of a chat group.
struct ChatGroupMember
{
    qint64 userId = 0;
    QString nickname = QStringLiteral("社群成员");
    QString role = QStringLiteral("member"); // "owner", "admin", "member"
    QString status = QStringLiteral("active");
    // Quoted in "If-Match" of member changes.
    qint64 version = 0;
    QString avatarUrl;
    QString nicknameSortKey;
    QString imUserId;
    std::optional<QDateTime> muteUntil;

    static ChatGroupMember fromJson(const Json &object);

    bool isMutedAt(const QDateTime &now) const;
    // This member's identity and looks with the state (role, status, version,
    // mute) of `fresh`.
    ChatGroupMember mergeState(const ChatGroupMember &fresh) const;

    friend bool operator==(const ChatGroupMember &, const ChatGroupMember &) = default;
};

} // namespace orvat
