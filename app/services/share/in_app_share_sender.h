#pragma once

#include "app/models/im/im_conversation_key.h"
#include "app/models/im/im_message.h"
#include "app/models/im/im_send_options.h"
#include "app/models/share/chat_share_recipient.h"
#include "app/models/share/chat_share_send_result.h"
#include "app/models/share/share_link.h"
#include "framework/state/provider.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class Clock;

// What the sender does with the IM side, given by its provider so tests can
// replace every step.
struct InAppShareSenderOperations
{
    std::function<QCoro::Task<>()> ensureConnected;
    // peer IM user id
    std::function<QCoro::Task<bool>(QString)> canSendTo;
    // chat group id, IM group id
    std::function<QCoro::Task<bool>(qint64, QString)> readReceiptsEnabled;
    // IM group id, whether new messages ask for read receipts
    std::function<void(QString, bool)> setGroupReadReceipts;
    // conversation, text, options, called once the message exists locally
    std::function<QCoro::Task<ImMessagePtr>(ImConversationKey, QString, ImSendOptions,
                                            std::function<void()>)>
        sendText;
};

// Sends a share link into one chat as a plain text message, one send at a
// time. Every way a send ends is a result; a message that may exist but whose
// delivery is not known within the limit is `unknown`, never `failed`, so the
// user looks into the chat instead of sending twice.
class InAppShareSender : public std::enable_shared_from_this<InAppShareSender>
{
public:
    static constexpr std::chrono::milliseconds kSendLimit{std::chrono::seconds(20)};

    InAppShareSender(InAppShareSenderOperations operations, std::shared_ptr<Clock> clock,
                     std::chrono::milliseconds sendLimit = kSendLimit);

    // `isCurrent` is the caller's check that its session still holds; it is
    // asked again after every wait.
    QCoro::Task<ChatShareSendResult> send(std::function<bool()> isCurrent, ShareLink link,
                                          ChatShareRecipient recipient);

    bool isSending() const { return m_sending; }

private:
    using Self = std::shared_ptr<InAppShareSender>;
    static QCoro::Task<ChatShareSendResult> run(Self self, std::function<bool()> isCurrent,
                                                QString text, ChatShareRecipient recipient);
    static QCoro::Task<ChatShareSendResult> deliver(Self self, std::function<bool()> isCurrent,
                                                    QString text, ImConversationKey conversation);

    InAppShareSenderOperations m_operations;
    std::shared_ptr<Clock> m_clock;
    std::chrono::milliseconds m_sendLimit;
    bool m_sending = false;
};

// One sender per session identity, on chatMessageSenderProvider; a delivered
// share also goes to inAppShareSentMessagesProvider, so an open chat shows it
// at once.
std::shared_ptr<InAppShareSender> makeInAppShareSender(Ref &ref);
inline const Provider<std::shared_ptr<InAppShareSender>>
    inAppShareSenderProvider(makeInAppShareSender);

} // namespace orvat
