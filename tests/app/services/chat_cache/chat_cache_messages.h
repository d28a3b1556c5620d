#pragma once

#include "app/models/im/im_message.h"

#include <QString>

namespace orvat::test {

inline ImConversationKey c2cKey(const QString &peer = QStringLiteral("im_42"))
{
    return {ImConversationKind::c2c, peer};
}

inline ImConversationKey groupKey(const QString &group = QStringLiteral("grp_1"))
{
    return {ImConversationKind::group, group};
}

// A received text message at `atMs` (milliseconds since the epoch).
ImMessagePtr cachedText(const ImConversationKey &key, const QString &id, qint64 atMs,
                        const QString &text = QStringLiteral("晚上一起吃饭吗"));

// The same message as sent by the signed-in account, in `delivery`.
ImMessagePtr ownText(const ImConversationKey &key, const QString &id, qint64 atMs,
                     ImMessageDeliveryState delivery = ImMessageDeliveryState::sent);

// A message with every optional part filled in.
ImMessagePtr fullMessage();

// Ids of the messages, in list order.
QStringList idsOf(const QList<ImMessagePtr> &messages);

} // namespace orvat::test
