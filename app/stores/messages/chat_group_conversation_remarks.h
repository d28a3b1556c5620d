#pragma once

#include "framework/async/shared_task.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QString>

namespace orvat {

struct ChatGroupRemarkState
{
    QHash<QString, QString> remarks; // by IM group id
    qint64 revision = 0;             // raised by every local offer

    friend bool operator==(const ChatGroupRemarkState &, const ChatGroupRemarkState &) = default;
};

// The user's remarks on group conversations, by IM group id. Empty for every
// session identity; filled from the service's conversation preferences and
// by local changes, and a local change wins over a refresh that overlapped it.
class ChatGroupConversationRemarks : public Notifier<ChatGroupRemarkState>
{
public:
    // An empty trimmed remark removes the entry. Ignored for a blank id.
    void offer(const QString &imGroupId, const QString &remark);
    // Reads every page of the group preferences; the result is dropped when
    // the session or the revision moved meanwhile. Failures reach the caller.
    QCoro::Task<> refresh();

protected:
    ChatGroupRemarkState build() override;

private:
    static QCoro::Task<> refreshRemarks(ChatGroupConversationRemarks *self, NotifierLifetime alive);
};
inline const NotifierProvider<ChatGroupConversationRemarks> chatGroupConversationRemarksProvider;

} // namespace orvat
