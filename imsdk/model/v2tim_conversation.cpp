/*
 * Gives typed read access to the JSON of the conversation list. Each getter looks up one key
 * through the JsonModel helper for its type and returns an optional, so callers must handle an
 * absent value. The models nest: a result page yields conversations, and a conversation yields its
 * last message and its mentions as models of their own. Nothing is computed or cached here.
 */
#include "v2tim_conversation.h"

#include "model_keys.h"

namespace orvat {

namespace k = imkeys::conversation;

// The mention keys come from imkeys::atInfo; the alias k covers the conversation's own members
// only.
std::optional<qint64> V2TimGroupAtInfo::seq() const
{
    return intMember(imkeys::atInfo::seq);
}
std::optional<qint64> V2TimGroupAtInfo::atType() const
{
    return intMember(imkeys::atInfo::atType);
}

std::optional<QString> V2TimConversation::conversationID() const
{
    return stringMember(k::id);
}
std::optional<qint64> V2TimConversation::type() const
{
    return intMember(k::type);
}
std::optional<QString> V2TimConversation::userID() const
{
    return stringMember(k::userId);
}
std::optional<QString> V2TimConversation::groupID() const
{
    return stringMember(k::groupId);
}
std::optional<QString> V2TimConversation::groupType() const
{
    return stringMember(k::groupType);
}
std::optional<QString> V2TimConversation::showName() const
{
    return stringMember(k::showName);
}
std::optional<QString> V2TimConversation::faceUrl() const
{
    return stringMember(k::faceUrl);
}
std::optional<qint64> V2TimConversation::unreadCount() const
{
    return intMember(k::unreadCount);
}
// The nested object is wrapped as a full V2TimMessage, so its element getters such as textElem()
// work on it too.
std::optional<V2TimMessage> V2TimConversation::lastMessage() const
{
    return modelMember<V2TimMessage>(k::lastMessage);
}
std::optional<qint64> V2TimConversation::orderKey() const
{
    return intMember(k::orderKey);
}
std::optional<bool> V2TimConversation::isPinned() const
{
    return boolMember(k::isPinned);
}
std::optional<QList<V2TimGroupAtInfo>> V2TimConversation::groupAtInfoList() const
{
    return modelListMember<V2TimGroupAtInfo>(k::groupAtInfoList);
}
std::optional<qint64> V2TimConversation::recvOpt() const
{
    return intMember(k::recvOpt);
}

// A string cursor. V2TimGroupMessageReadMemberList reads the same key constant as an integer, so
// the two cursors aren't interchangeable in type.
std::optional<QString> V2TimConversationResult::nextSeq() const
{
    return stringMember(imkeys::page::nextSeq);
}
std::optional<bool> V2TimConversationResult::isFinished() const
{
    return boolMember(imkeys::page::isFinished);
}
std::optional<QList<V2TimConversation>> V2TimConversationResult::conversationList() const
{
    return modelListMember<V2TimConversation>(imkeys::page::conversationList);
}

// Read through imkeys::operation, not through the k::id that V2TimConversation uses, so changing
// one key constant doesn't change the other.
std::optional<QString> V2TimConversationOperationResult::conversationID() const
{
    return stringMember(imkeys::operation::conversationId);
}
std::optional<qint64> V2TimConversationOperationResult::resultCode() const
{
    return intMember(imkeys::operation::resultCode);
}
std::optional<QString> V2TimConversationOperationResult::resultInfo() const
{
    return stringMember(imkeys::operation::resultInfo);
}

} // namespace orvat
