#pragma once

#include "app/models/im/im_message.h"

#include <QDateTime>
#include <functional>

namespace orvat::test {

// A message of a private chat with "peer": `id` from `sender` at `ms` since the epoch.
inline ImMessage imText(const QString &id, qint64 ms, const QString &text = QStringLiteral("hi"),
                        const QString &sender = QStringLiteral("peer"))
{
    ImMessage m;
    m.providerMessageId = id;
    m.conversationKey = {ImConversationKind::c2c, QStringLiteral("peer")};
    m.senderImUserId = sender;
    m.text = text;
    m.sentAt = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    return m;
}

inline ImMessagePtr imShared(ImMessage m, const std::function<void(ImMessage &)> &change = {})
{
    if (change)
        change(m);
    return makeImMessage(std::move(m));
}

} // namespace orvat::test
