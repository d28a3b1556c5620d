#pragma once

#include "app/models/im/im_conversation_key.h"
#include "app/models/im/im_event.h"
#include "app/models/im/im_message.h"
#include "framework/async/stream.h"
#include "im_session.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

namespace orvat {

// The encrypted per-account message cache, as the IM client, the connection
// controller and the chat page reach it. Its generation names the current
// binding: a writer that captured another generation must not write. It never
// fails a caller: reads answer empty lists, writes do nothing when it cannot.
class ChatReadCache
{
public:
    static constexpr int kDefaultReadLimit = 100;

    virtual ~ChatReadCache() = default;

    virtual qint64 generation() const = 0;
    // Stores the messages for the bound account.
    virtual void put(const QList<ImMessagePtr> &messages) = 0;
    // Stores received messages and applies receipts, recalls and group
    // endings to what is stored.
    virtual void event(const ImEvent &event) = 0;
    // Removes the conversation's stored messages up to `instant`.
    virtual QCoro::Task<> clearBefore(ImConversationKey key, QDateTime instant) = 0;

    // Configured for the signed-in account and open.
    virtual bool isReadyToBind() const = 0;
    // Binds the cache to the session's IM identity (opening, or recreating,
    // the account's store); does nothing when not ready or the session is unusable.
    virtual QCoro::Task<> bind(ImSession session) = 0;

    // What the chat page checks before it reads: switched on, configured for
    // an account, not closed and no failure since it was configured.
    virtual bool isAvailable() const = 0;
    // Cached messages before `before` (the newest when null), oldest first;
    // the limit is held to 1..200.
    virtual QCoro::Task<QList<ImMessagePtr>> read(ImConversationKey key, ImMessagePtr before,
                                                  int limit) = 0;
    // The cached read counts of the newest 200 messages of a group.
    virtual QCoro::Task<QList<ImGroupReadReceipt>> receipts(ImConversationKey key) = 0;
    // Wipes the conversation and sets its barrier to now.
    virtual QCoro::Task<> clear(ImConversationKey key) = 0;
    // Hides one message for good (a local deletion).
    virtual QCoro::Task<> deleteMessage(ImConversationKey key, QString messageId) = 0;
    // The conversations whose cached messages changed.
    virtual Stream<ImConversationKey> changes() const = 0;
};

} // namespace orvat
