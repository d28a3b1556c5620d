#pragma once

#include "app/api/im/im_chat_client.h"
#include "app/models/im/im_conversation_key.h"
#include "app/models/im/im_media.h"
#include "app/models/im/im_message.h"
#include "app/models/im/im_send_options.h"
#include "framework/state/provider.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The IM side of a send, given by the sender's provider so tests can replace
// every step.
struct ChatSendOperations
{
    std::function<QCoro::Task<>()> ensureConnected;
    // peer IM user id
    std::function<QCoro::Task<bool>(QString)> canSendTo;
    // chat group id, IM group id
    std::function<QCoro::Task<bool>(qint64, QString)> readReceiptsEnabled;
    // IM group id, whether new messages ask for read receipts
    std::function<void(QString, bool)> setGroupReadReceipts;
    std::function<QCoro::Task<ImMessagePtr>(ImConversationKey, QString,
                                            ImChatClient::UpdateCallback, ImSendOptions)>
        sendText;
    std::function<QCoro::Task<ImMessagePtr>(ImConversationKey, ImMediaDraft,
                                            ImChatClient::UpdateCallback)>
        sendMedia;
    // Hands a delivered message to the chats open in this session.
    std::function<void(ImMessagePtr)> announce;
};

// What the private-chat check answered.
struct C2cSendCheck
{
    enum class Outcome { allowed, notAllowed, failed };
    Outcome outcome = Outcome::failed;
    std::exception_ptr failure;

    bool allowed() const { return outcome == Outcome::allowed; }
};

// What the group check answered: the group's read-receipt switch, or why
// the message may not go out.
struct GroupSendCheck
{
    enum class Outcome { ready, incomplete, failed };
    Outcome outcome = Outcome::failed;
    bool readReceipts = true;
    std::exception_ptr failure;

    bool ready() const { return outcome == Outcome::ready; }
};

// The one owner of sending a chat message: connect, the two send
// authorisations, the send itself and, for a delivered message, its way into
// the open chats. Callers keep their own page state and texts; they read a
// failure with `classifyChatSendFailure`.
//
// The checks answer values instead of throwing, so each caller decides what
// its user sees; `ensureConnected` and the sends throw as the IM client does.
class ChatMessageSender
{
public:
    explicit ChatMessageSender(ChatSendOperations operations);

    QCoro::Task<> ensureConnected() const;

    // May this account write to the peer right now?
    QCoro::Task<C2cSendCheck> checkC2c(QString peerImUserId) const;
    // Reads the group's send settings; `incomplete` without a chat group id,
    // before anything is asked.
    QCoro::Task<GroupSendCheck> checkGroup(std::optional<qint64> chatGroupId,
                                           QString imGroupId) const;
    // Whether a group chat was entered with the chat group id its checks need.
    static bool isGroupEntryComplete(std::optional<qint64> chatGroupId);
    // The next messages to the group ask for read receipts exactly when the
    // group does.
    void applyGroupReadReceipts(const QString &imGroupId, bool enabled) const;

    QCoro::Task<ImMessagePtr> sendText(ImConversationKey conversation, QString text,
                                       ImChatClient::UpdateCallback onUpdate,
                                       ImSendOptions options) const;
    QCoro::Task<ImMessagePtr> sendMedia(ImConversationKey conversation, ImMediaDraft draft,
                                        ImChatClient::UpdateCallback onUpdate) const;

    // A message the service confirmed goes to the chats open in this
    // session; anything else is left out.
    void announceDelivered(const ImMessagePtr &message) const;

private:
    static QCoro::Task<C2cSendCheck> runC2c(ChatSendOperations operations, QString peer);
    static QCoro::Task<GroupSendCheck>
    runGroup(ChatSendOperations operations, std::optional<qint64> chatGroupId, QString imGroupId);

    ChatSendOperations m_operations;
};

// One sender per session identity, on the IM connection, the two send
// authorisation repositories and the IM client; its announcements reach
// inAppShareSentMessagesProvider while that session holds.
std::shared_ptr<ChatMessageSender> makeChatMessageSender(Ref &ref);
inline const Provider<std::shared_ptr<ChatMessageSender>>
    chatMessageSenderProvider(makeChatMessageSender);

} // namespace orvat
