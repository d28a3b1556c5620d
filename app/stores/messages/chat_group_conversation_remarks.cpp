#include "chat_group_conversation_remarks.h"

#include "app/api/im/im_repository_providers.h"
#include "app/session/session_store.h"

#include <QSet>

namespace orvat {

ChatGroupRemarkState ChatGroupConversationRemarks::build()
{
    ref().watch(sessionIdentityProvider);
    return {};
}

void ChatGroupConversationRemarks::offer(const QString &imGroupId, const QString &remark)
{
    const QString id = imGroupId.trimmed();
    if (id.isEmpty())
        return;
    ChatGroupRemarkState next = state();
    const QString trimmed = remark.trimmed();
    if (trimmed.isEmpty())
        next.remarks.remove(id);
    else
        next.remarks.insert(id, trimmed);
    ++next.revision;
    setState(std::move(next));
}

QCoro::Task<> ChatGroupConversationRemarks::refresh()
{
    return refreshRemarks(this, lifetime());
}

QCoro::Task<> ChatGroupConversationRemarks::refreshRemarks(ChatGroupConversationRemarks *self,
                                                           NotifierLifetime alive)
{
    const SessionIdentity identity = self->ref().read(sessionIdentityProvider);
    const qint64 revision = self->state().revision;
    const std::shared_ptr<ConversationPreferenceRepository> repository =
        self->ref().read(conversationPreferenceRepositoryProvider);
    QHash<QString, QString> collected;
    std::optional<QString> cursor;
    QSet<QString> seenCursors;
    while (true) {
        const CursorPage<ConversationPreferenceSnapshot> page =
            co_await repository->fetch(cursor, ConversationPreferenceType::chatGroup);
        if (!alive)
            co_return;
        for (const ConversationPreferenceSnapshot &item : page.items) {
            const QString id = item.providerId.value_or(QString()).trimmed();
            const QString remark = item.conversationRemark.value_or(QString()).trimmed();
            if (!id.isEmpty() && !remark.isEmpty())
                collected.insert(id, remark);
        }
        const QString next = page.nextCursor.value_or(QString()).trimmed();
        if (!page.hasMore || next.isEmpty())
            break;
        if (seenCursors.contains(next))
            co_return; // a cursor that comes round again: the list is incomplete
        seenCursors.insert(next);
        cursor = next;
    }
    if (self->ref().read(sessionIdentityProvider) != identity || self->state().revision != revision)
        co_return;
    self->setState(ChatGroupRemarkState{collected, revision});
}

} // namespace orvat
