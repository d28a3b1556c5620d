#pragma once

#include "imsdk/model/v2tim_conversation.h"
#include "imsdk/model/v2tim_results.h"
#include "v2tim_listeners.h"

#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class SdkCore;

// The user's conversation list: "c2c_" + peer and "group_" + group id entries,
// pinned first, then by their last activity.
class V2TIMConversationManager
{
public:
    explicit V2TIMConversationManager(SdkCore &core);

    // One page from `nextSeq` ("0" for the first); the page says where the next starts.
    QCoro::Task<V2TimValueCallback<V2TimConversationResult>> getConversationList(QString nextSeq,
                                                                                 int count = 100);
    QCoro::Task<V2TimValueCallback<QList<V2TimConversationOperationResult>>>
    deleteConversationList(QStringList conversationIDList, bool clearMessage = false);
    QCoro::Task<V2TimCallback> pinConversation(QString conversationID, bool isPinned);
    // Marks the conversation read; in a private chat the peer gets a read receipt.
    QCoro::Task<V2TimCallback> cleanConversationUnreadMessageCount(QString conversationID,
                                                                   qint64 cleanTimestamp = 0,
                                                                   qint64 cleanSequence = 0);

    QCoro::Task<V2TimCallback>
    addConversationListener(std::shared_ptr<V2TimConversationListener> listener);
    QCoro::Task<V2TimCallback>
    removeConversationListener(std::shared_ptr<V2TimConversationListener> listener);

private:
    SdkCore &m_core;
};

} // namespace orvat
