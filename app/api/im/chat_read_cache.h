#pragma once

#include "app/models/im/im_conversation_key.h"
#include "app/models/im/im_event.h"
#include "app/models/im/im_message.h"
#include "im_session.h"

#include <QDateTime>
#include <QList>
#include <qcoro/qcorotask.h>

namespace orvat {

// The encrypted per-account message cache, as the IM client and the
// connection controller reach it. Its generation names the current binding:
// a writer that captured another generation must not write.
class ChatReadCache
{
public:
    virtual ~ChatReadCache() = default;

    virtual qint64 generation() const = 0;
    // Stores the messages for the bound account.
    virtual void put(const QList<ImMessagePtr> &messages) = 0;
    // Applies receipts, recalls and deletions to what is stored.
    virtual void event(const ImEvent &event) = 0;
    // Removes one stored message (a deletion from this device).
    virtual QCoro::Task<> deleteMessage(ImMessagePtr message) = 0;
    // Removes the conversation's stored messages up to `instant`.
    virtual QCoro::Task<> clearBefore(ImConversationKey key, QDateTime instant) = 0;

    // Configured for the signed-in account and open.
    virtual bool isReadyToBind() const = 0;
    // Binds the cache to the session's IM identity (opening, or recreating,
    // the account's store); does nothing when not ready or the session is unusable.
    virtual QCoro::Task<> bind(ImSession session) = 0;
};

} // namespace orvat
