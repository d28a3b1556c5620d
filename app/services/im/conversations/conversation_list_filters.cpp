/*
 * Rewrites conversation rows whose last message was recalled until a newer update lifts the
 * protection, and reduces a failure to what a log line may hold. The caller owns the protections
 * hash, which applyRecallProtection shrinks as it filters.
 */
#include "conversation_list_filters.h"

#include "app/models/im/im_client_exception.h"
#include "app/models/im/im_conversation_list.h"

#include <typeinfo>

namespace orvat {

ImConversation recalledForm(ImConversation conversation)
{
    conversation.lastMessagePreview = kRecalledSummary;
    conversation.hasUnreadMention = false;
    return conversation;
}

QList<ImConversation> applyRecallProtection(const QList<ImConversation> &conversations,
                                            QHash<QString, RecalledSummaryProtection> &protections)
{
    QList<ImConversation> out;
    out.reserve(conversations.size());
    for (const ImConversation &conversation : conversations) {
        const QString key = conversation.key.value();
        const auto found = protections.constFind(key);
        if (found == protections.cend()) {
            out.append(conversation);
            continue;
        }
        // Both times must be known and the update strictly later: with a recall at 10:00, a row
        // updated at 10:00 stays recalled and one at 10:01 is released. Without a recall time no
        // update releases it here.
        if (found->recalledAt && conversation.updatedAt &&
            *conversation.updatedAt > *found->recalledAt) {
            protections.remove(key);
            out.append(conversation);
            continue;
        }
        out.append(recalledForm(conversation));
    }
    return sortImConversations(out);
}

QString conversationFailureSummary(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ImClientException &e) {
        return QStringLiteral("error=ImClientException, sdkCode=%1, kind=%2")
            .arg(e.code() ? QString::number(*e.code()) : QStringLiteral("null"),
                 imFailureKindName(e.kind()));
    } catch (const std::exception &e) {
        // Only the type name is used, as what() may hold free text.
        return QStringLiteral("error=") + QString::fromLatin1(typeid(e).name());
    } catch (...) {
        return QStringLiteral("error=unknown");
    }
}

} // namespace orvat
