#pragma once

#include "json_model.h"
#include "v2tim_message.h"

namespace orvat {

// A mention of the user in a group conversation's unread messages.
class V2TimGroupAtInfo : public JsonModel
{
public:
    using JsonModel::JsonModel;
    std::optional<qint64> seq() const;
    std::optional<qint64> atType() const;
};

// One entry of the user's conversation list: "c2c_" + peer or "group_" + group id.
class V2TimConversation : public JsonModel
{
public:
    using JsonModel::JsonModel;
    std::optional<QString> conversationID() const;
    std::optional<qint64> type() const;
    std::optional<QString> userID() const;
    std::optional<QString> groupID() const;
    std::optional<QString> groupType() const;
    std::optional<QString> showName() const;
    std::optional<QString> faceUrl() const;
    std::optional<qint64> unreadCount() const;
    std::optional<V2TimMessage> lastMessage() const;
    // Milliseconds since the epoch of the conversation's last activity.
    std::optional<qint64> orderKey() const;
    std::optional<bool> isPinned() const;
    std::optional<QList<V2TimGroupAtInfo>> groupAtInfoList() const;
    std::optional<qint64> recvOpt() const;
};

// One page of the conversation list.
class V2TimConversationResult : public JsonModel
{
public:
    using JsonModel::JsonModel;
    std::optional<QString> nextSeq() const;
    std::optional<bool> isFinished() const;
    std::optional<QList<V2TimConversation>> conversationList() const;
};

// The outcome of one conversation of a batch operation (deleteConversationList).
class V2TimConversationOperationResult : public JsonModel
{
public:
    using JsonModel::JsonModel;
    std::optional<QString> conversationID() const;
    std::optional<qint64> resultCode() const;
    std::optional<QString> resultInfo() const;
};

} // namespace orvat
