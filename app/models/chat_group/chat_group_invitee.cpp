/*
 * Models one picked user together with where the pick came from, and cleans lists of such picks.
 * tryParse reads loosely typed fields but lets isValid decide, so whatever it returns is valid;
 * normalizeChatGroupInvitees applies the same rule to lists built in other ways. toRequestJson
 * writes the keys that tryParse reads, so a valid pick survives a round trip.
 */
#include "chat_group_invitee.h"

#include "app/core/json/api_decoders.h"

#include <QSet>
#include <algorithm>

namespace orvat {

namespace {

// An integer or numeric text; 0 otherwise.
qint64 lenientInteger(const Json &object, const char *key)
{
    const auto value = object.find(key);
    if (value == object.end() ||
        !(value->is_number_integer() || value->is_number_unsigned() || value->is_string()))
        return 0;
    return ApiDecoders::tryInteger(*value).value_or(0);
}

} // namespace

QString apiValueOf(ChatGroupInvitationSourceType type)
{
    return type == ChatGroupInvitationSourceType::managedGroup ? QStringLiteral("managed_group")
                                                               : QStringLiteral("friend");
}

std::optional<ChatGroupInvitationSourceType> tryParseInvitationSourceType(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const std::string &text = value.get_ref<const std::string &>();
    if (text == "friend")
        return ChatGroupInvitationSourceType::friendList;
    if (text == "managed_group")
        return ChatGroupInvitationSourceType::managedGroup;
    return std::nullopt;
}

// The id isn't checked here; a value of 0 or less gives an invitee that isValid refuses and
// normalising drops.
ChatGroupInvitee ChatGroupInvitee::fromFriend(qint64 userId)
{
    return ChatGroupInvitee{userId, ChatGroupInvitationSourceType::friendList, std::nullopt};
}

std::optional<ChatGroupInvitee> ChatGroupInvitee::tryParse(const Json &value)
{
    static const Json empty = Json::object();
    // A value that isn't an object is read as an empty one; it then has no source type and is
    // refused below.
    const Json &object = value.is_object() ? value : empty;
    const auto source = object.find("source_type");
    const std::optional<ChatGroupInvitationSourceType> type =
        source == object.end() ? std::nullopt : tryParseInvitationSourceType(*source);
    if (!type)
        return std::nullopt;
    ChatGroupInvitee invitee{lenientInteger(object, "user_id"), *type, std::nullopt};
    // The source group is recorded whatever the source type, so isValid can refuse contradictions:
    // a "friend" with source group 3 gives nothing. A group of 0 or less stays unset, which
    // refuses a managed-group pick but leaves a friend valid.
    if (const qint64 group = lenientInteger(object, "source_chat_group_id"); group > 0)
        invitee.sourceChatGroupId = group;
    if (!invitee.isValid())
        return std::nullopt;
    return invitee;
}

bool ChatGroupInvitee::isValid() const
{
    if (userId <= 0)
        return false;
    if (sourceType == ChatGroupInvitationSourceType::friendList)
        return !sourceChatGroupId;
    return sourceChatGroupId && *sourceChatGroupId > 0;
}

OrderedJson ChatGroupInvitee::toRequestJson() const
{
    OrderedJson json = OrderedJson::object();
    json["user_id"] = userId;
    json["source_type"] = apiValueOf(sourceType).toStdString();
    // A friend's entry has no group key at all. The 0 is written only for a managed-group pick
    // without its group, which isValid refuses.
    if (sourceType == ChatGroupInvitationSourceType::managedGroup)
        json["source_chat_group_id"] = sourceChatGroupId.value_or(0);
    return json;
}

// Given friend 7, friend 3 and then 7 from a managed group, the result is friend 7 and friend 3,
// or 3 and 7 when sorted.
QList<ChatGroupInvitee> normalizeChatGroupInvitees(const QList<ChatGroupInvitee> &invitees,
                                                   InviteeOrder order)
{
    QList<ChatGroupInvitee> out;
    QSet<qint64> seen;
    for (const ChatGroupInvitee &invitee : invitees) {
        // Validity is tested before the id is marked as seen, so an invalid entry doesn't block a
        // later valid one for the same user.
        if (!invitee.isValid() || seen.contains(invitee.userId))
            continue;
        seen.insert(invitee.userId);
        out.append(invitee);
    }
    // Sorting comes after removing duplicates, so the order asked for never changes which entry of
    // a user is kept.
    if (order == InviteeOrder::ByUserId)
        std::stable_sort(out.begin(), out.end(),
                         [](const ChatGroupInvitee &a, const ChatGroupInvitee &b) {
                             return a.userId < b.userId;
                         });
    return out;
}

} // namespace orvat
