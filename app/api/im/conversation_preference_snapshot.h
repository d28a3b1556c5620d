#pragma once

#include "conversation_preference_type.h"
#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat {

// A conversation's saved preference. Decoded strictly, because it drives
// writes into the IM SDK: any malformed member refuses the item.
struct ConversationPreferenceSnapshot
{
    ConversationPreferenceType type = ConversationPreferenceType::c2c;
    // The friend's user id or the chat group's id: a positive decimal, no leading zero.
    QString id;
    // The friend's IM user id or the IM group id, trimmed; absent when blank.
    std::optional<QString> providerId;
    bool muteNotifications = false;
    bool pinned = false;
    std::optional<QString> conversationRemark; // as received
    qint64 version = 0;
    // False: never saved, and then every other value is the default.
    bool hasPreference = false;

    // Throws FormatException "会话偏好条目格式错误" for a malformed item and
    // "未保存的会话偏好必须返回默认值" for an unsaved one that is not all defaults.
    static ConversationPreferenceSnapshot fromJson(const Json &json,
                                                   ConversationPreferenceType type);

    friend bool operator==(const ConversationPreferenceSnapshot &,
                           const ConversationPreferenceSnapshot &) = default;
};

// The text matches "^[1-9][0-9]*$" (ASCII digits).
bool isPositiveDecimalId(const QString &text);

} // namespace orvat
