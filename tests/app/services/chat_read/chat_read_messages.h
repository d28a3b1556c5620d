#pragma once

#include "app/models/im/im_message.h"
#include "tests/app/services/chat_cache/chat_cache_messages.h"

namespace orvat::test {

// A sent, normal text message of `key` with id `id`, at `sentMs`.
inline ImMessage chatReadMessage(ImConversationKey key, QString id, bool mine, qint64 sentMs = 1000)
{
    ImMessage message;
    message.providerMessageId = std::move(id);
    message.conversationKey = std::move(key);
    message.senderImUserId = mine ? QStringLiteral("im_me") : QStringLiteral("im_other");
    message.text = QStringLiteral("你好");
    message.sentAt = QDateTime::fromMSecsSinceEpoch(sentMs, Qt::UTC);
    message.mine = mine;
    return message;
}

} // namespace orvat::test
