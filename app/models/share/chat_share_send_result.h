#pragma once

#include <QString>

namespace orvat {

// How a share sent into a chat ended. `unknown`: the message may have been
// delivered, so the user is sent to the chat rather than asked to resend.
enum class ChatShareSendState { sent, failed, unknown, sessionChanged };

struct ChatShareSendResult
{
    ChatShareSendState state = ChatShareSendState::failed;
    QString message; // shown to the user as it stands

    static ChatShareSendResult sessionChanged();
    static ChatShareSendResult alreadySending();
    static ChatShareSendResult incomplete();
    static ChatShareSendResult peerNotAllowed();
    static ChatShareSendResult delivered();
    static ChatShareSendResult deliveryFailed();
    static ChatShareSendResult outcomeUnknown();
    // Failed before the message existed: the service's message when there is one.
    static ChatShareSendResult notSent(const QString &serviceMessage = {});

    friend bool operator==(const ChatShareSendResult &, const ChatShareSendResult &) = default;
};

} // namespace orvat
