#pragma once

#include "app/models/im/im_event.h"
#include "app/models/im/im_message.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The open chat cache database of one binding, as the read cache uses it from
// the UI thread. The work runs off the UI thread; each write is one
// transaction; every failure reaches the caller.
class ChatCacheDatabase
{
public:
    virtual ~ChatCacheDatabase() = default;

    virtual QCoro::Task<> put(QList<ImMessagePtr> messages) = 0;
    // Oldest first; `before` null reads the newest; `limit` clamped to 1..200.
    virtual QCoro::Task<QList<ImMessagePtr>> read(ImConversationKey key, ImMessagePtr before,
                                                  int limit) = 0;
    virtual QCoro::Task<QList<ImGroupReadReceipt>> receipts(ImConversationKey key) = 0;
    virtual QCoro::Task<> groupReceipt(ImGroupReadReceipt receipt) = 0;
    virtual QCoro::Task<> recall(QString messageId, std::optional<ImConversationKey> key) = 0;
    virtual QCoro::Task<> hideMessage(ImConversationKey key, QString messageId) = 0;
    virtual QCoro::Task<> peerRead(QString peerImUserId, QDateTime readAt) = 0;
    virtual QCoro::Task<> clear(ImConversationKey key, QDateTime at) = 0;
    virtual QCoro::Task<> clearBefore(ImConversationKey key, QDateTime at) = 0;
    // Closes the connection; later calls fail.
    virtual QCoro::Task<> close() = 0;
};

} // namespace orvat
