#pragma once

#include "app/models/im/im_conversation_key.h"
#include "imsdk/model/offline_push_info.h"

#include <QString>

namespace orvat {

// The notification the IM service shows a recipient who is offline: a fixed
// title and text, and an extension JSON that names the conversation as the
// recipient sees it (for a private chat: the chat with the sender).
struct ImOfflinePushSpec
{
    bool pushDisabled = false;
    QString title = QStringLiteral("Sorv");
    QString description = QStringLiteral("你收到一条新消息");
    QString ext; // compact JSON

    // The version-1 form naming the key's conversation. Throws ArgumentError
    // ("key.targetId", "腾讯会话目标不能为空") for a blank target.
    static ImOfflinePushSpec forConversation(const ImConversationKey &key);

    // A group key as forConversation; a private key in the version-2 form with
    // the target as recipient and the sender as the conversation. Both ids
    // must be valid provider IM identities (trimmed, non-empty, at most 256
    // characters, no control character), else ArgumentError ("key.targetId"
    // or "senderProviderUserId", "Invalid Provider IM identity").
    static ImOfflinePushSpec forOutgoingMessage(const ImConversationKey &key,
                                                const QString &senderProviderUserId);

    // What the SDK's send takes: title, description, extension, push on.
    OfflinePushInfo toOfflinePushInfo() const;
};

} // namespace orvat
