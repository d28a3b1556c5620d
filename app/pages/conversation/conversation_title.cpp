/*
 * Picks the two lines of text at the top of a chat page from values the caller has already
 * gathered. Both functions read only their arguments and walk a fixed order of cases until one
 * gives text, so they keep no state and can be called again whenever a source changes.
 */
#include "conversation_title.h"

#include "app/stores/messages/chat_group_overrides.h"

namespace orvat {

namespace {

// A missing key and a blank value both come back empty, so the caller has one condition to test
// before it tries the next source.
QString trimmedFrom(const QHash<QString, QString> &table, const QString &key)
{
    return key.isEmpty() ? QString() : table.value(key).trimmed();
}

} // namespace

QString conversationTitle(const ConversationTitleSources &sources)
{
    const QString id = sources.conversationId.trimmed();
    QString title;
    if (!sources.isGroup) {
        title = trimmedFrom(sources.friendRemarks, id);
    } else {
        title = trimmedFrom(sources.groupRemarks, id);
        if (title.isEmpty() && !id.isEmpty())
            title = trimmedFrom(sources.groupTitleOverrides, chatGroupProviderKey(id));
        // A group whose remark is "  " and whose only override sits under its local key gets that
        // override, since a blank remark counts as none.
        if (title.isEmpty() && sources.chatGroupId)
            title =
                trimmedFrom(sources.groupTitleOverrides, chatGroupLocalKey(*sources.chatGroupId));
    }
    if (title.isEmpty())
        title = sources.pageTitle.trimmed();
    if (title.isEmpty())
        title = sources.isGroup ? QStringLiteral("群聊") : QStringLiteral("私信");
    return title;
}

QString conversationSubtitle(ImConnectionState connection, ImUserPresence presence)
{
    switch (connection) {
    case ImConnectionState::connected:
        switch (presence) {
        case ImUserPresence::online:
            return QStringLiteral("在线");
        case ImUserPresence::offline:
        case ImUserPresence::unloggedIn:
            return QStringLiteral("离线");
        case ImUserPresence::unknown:
            return {};
        }
        // Without this return, a presence outside the listed values would fall through to the
        // connecting text.
        return {};
    case ImConnectionState::connecting:
    case ImConnectionState::reconnecting:
        return QStringLiteral("连接中…");
    case ImConnectionState::kickedOut:
        return QStringLiteral("您的账号已在其他设备登录，请重新登录");
    case ImConnectionState::disconnected:
    case ImConnectionState::failed:
        return QStringLiteral("连接已断开");
    case ImConnectionState::idle:
        return QStringLiteral("私聊");
    }
    return {};
}

} // namespace orvat
