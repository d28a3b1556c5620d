/*
 * Builds the possible outcomes of sending a share into a chat, each pairing a state with the text
 * the user sees. Going through these factories keeps state and text in step; only notSent can take
 * its text from outside.
 */
#include "chat_share_send_result.h"

namespace orvat {

ChatShareSendResult ChatShareSendResult::sessionChanged()
{
    return {ChatShareSendState::sessionChanged, QStringLiteral("登录状态已变化，请返回重试")};
}

ChatShareSendResult ChatShareSendResult::alreadySending()
{
    return {ChatShareSendState::failed, QStringLiteral("正在发送，请勿重复操作")};
}

ChatShareSendResult ChatShareSendResult::incomplete()
{
    return {ChatShareSendState::failed, QStringLiteral("分享或聊天信息不完整")};
}

ChatShareSendResult ChatShareSendResult::peerNotAllowed()
{
    return {ChatShareSendState::failed, QStringLiteral("当前无法发送，请确认好友关系")};
}

ChatShareSendResult ChatShareSendResult::delivered()
{
    return {ChatShareSendState::sent, QStringLiteral("已发送")};
}

ChatShareSendResult ChatShareSendResult::deliveryFailed()
{
    return {ChatShareSendState::failed, QStringLiteral("消息未发送，请稍后重试")};
}

ChatShareSendResult ChatShareSendResult::outcomeUnknown()
{
    // Kept apart from `failed` because sending again could deliver the message twice.
    return {ChatShareSendState::unknown,
            QStringLiteral("发送结果待确认，请到聊天中查看，避免重复发送")};
}

ChatShareSendResult ChatShareSendResult::notSent(const QString &serviceMessage)
{
    // The service's text is passed on unchanged; an empty one, the default argument included,
    // gives the general advice below.
    if (!serviceMessage.isEmpty())
        return {ChatShareSendState::failed, serviceMessage};
    return {ChatShareSendState::failed, QStringLiteral("消息未发送，请检查网络和聊天权限后重试")};
}

} // namespace orvat
