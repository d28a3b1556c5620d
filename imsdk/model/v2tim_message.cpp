/*
 * Reads a message's fields and finds its elements in the message JSON. Most getters fetch one key,
 * but userID() and groupID() can fall back to the conversation id, depending on the conversation
 * type. The typed element getters share one path: element() searches the array for a type, and
 * asElem() wraps the entry it found in the matching model. Nothing is cached, so each call to an
 * element getter searches again.
 */
#include "v2tim_message.h"

#include "imsdk/sdk/v2tim_constants.h"
#include "model_keys.h"

namespace orvat {

namespace k = imkeys::message;

std::optional<QString> V2TimMessage::msgID() const
{
    return stringMember(k::msgId);
}
std::optional<QString> V2TimMessage::id() const
{
    return stringMember(k::localId);
}

// The message's own user key wins whenever it is present. Otherwise a private chat's conversation
// id is the peer: with type V2TIM_C2C and conversation id "bob" this gives "bob", while groupID()
// stays absent unless the group key is present.
std::optional<QString> V2TimMessage::userID() const
{
    if (hasMember(k::userId))
        return stringMember(k::userId);
    // A message rebuilt from its bare JSON form names its peer only as the conversation.
    if (conversationType() == V2TIM_C2C)
        return stringMember(k::convId);
    return std::nullopt;
}

// The counterpart of userID() for groups. The conversation types tested differ, so the
// conversation id is never taken as both user and group.
std::optional<QString> V2TimMessage::groupID() const
{
    if (hasMember(k::groupId))
        return stringMember(k::groupId);
    if (conversationType() == V2TIM_GROUP)
        return stringMember(k::convId);
    return std::nullopt;
}

// The fallbacks in userID() and groupID() compare this optional with a constant. An absent type
// equals neither, so no conversation id is then taken for a user or a group.
std::optional<qint64> V2TimMessage::conversationType() const
{
    return intMember(k::convType);
}
std::optional<QString> V2TimMessage::sender() const
{
    return stringMember(k::sender);
}
// The server's time, with no fallback to clientTime() when it is absent.
std::optional<qint64> V2TimMessage::timestamp() const
{
    return intMember(k::serverTime);
}
std::optional<qint64> V2TimMessage::clientTime() const
{
    return intMember(k::clientTime);
}
std::optional<bool> V2TimMessage::isSelf() const
{
    return boolMember(k::isFromSelf);
}
std::optional<qint64> V2TimMessage::status() const
{
    return intMember(k::status);
}
std::optional<qint64> V2TimMessage::seq() const
{
    return intMember(k::seq);
}
std::optional<qint64> V2TimMessage::random() const
{
    return intMember(k::rand);
}
std::optional<qint64> V2TimMessage::platform() const
{
    return intMember(k::platform);
}
std::optional<QString> V2TimMessage::cloudCustomData() const
{
    return stringMember(k::cloudCustomData);
}
std::optional<bool> V2TimMessage::needReadReceipt() const
{
    return boolMember(k::needReadReceipt);
}
std::optional<bool> V2TimMessage::isPeerRead() const
{
    return boolMember(k::isPeerRead);
}
std::optional<QStringList> V2TimMessage::groupAtUserList() const
{
    return stringListMember(k::groupAtUserList);
}
std::optional<QString> V2TimMessage::nickName() const
{
    return stringMember(k::senderNickName);
}
std::optional<QString> V2TimMessage::nameCard() const
{
    return stringMember(k::senderNameCard);
}
std::optional<QString> V2TimMessage::faceUrl() const
{
    return stringMember(k::senderFaceUrl);
}
// Comes from a key on the message itself and not from the element array, which element() searches
// by each entry's own type.
std::optional<qint64> V2TimMessage::elemType() const
{
    return intMember(k::elemType);
}

// Returns a copy of the first entry of the given type. In a message holding a text and then an
// image, asking for the image passes over the text; a second image would not be reached.
std::optional<Json> V2TimMessage::element(qint64 type) const
{
    const auto elements = arrayMember(k::elements);
    if (!elements)
        return std::nullopt;
    for (const auto &entry : *elements) {
        // A malformed entry is passed over, so it doesn't hide a good one after it.
        if (!entry.is_object())
            continue;
        const auto it = entry.find(imkeys::elem::type);
        // The order of the tests matters: the member must exist and be an integer before get() may
        // read it as one.
        if (it != entry.end() && it->is_number_integer() && it->get<qint64>() == type)
            return entry;
    }
    return std::nullopt;
}

// Carries "not found" through unchanged and otherwise moves the copied entry into the model, so
// the getters below need no check of their own.
template <typename T> static std::optional<T> asElem(std::optional<Json> json)
{
    if (!json)
        return std::nullopt;
    return T(std::move(*json));
}

// Absent when the message has no text element, so a caller can try the typed getters in turn
// without looking at elemType() first.
std::optional<V2TimTextElem> V2TimMessage::textElem() const
{
    return asElem<V2TimTextElem>(element(V2TIM_ELEM_TYPE_TEXT));
}
std::optional<V2TimCustomElem> V2TimMessage::customElem() const
{
    return asElem<V2TimCustomElem>(element(V2TIM_ELEM_TYPE_CUSTOM));
}
std::optional<V2TimImageElem> V2TimMessage::imageElem() const
{
    return asElem<V2TimImageElem>(element(V2TIM_ELEM_TYPE_IMAGE));
}
std::optional<V2TimSoundElem> V2TimMessage::soundElem() const
{
    return asElem<V2TimSoundElem>(element(V2TIM_ELEM_TYPE_SOUND));
}
std::optional<V2TimFileElem> V2TimMessage::fileElem() const
{
    return asElem<V2TimFileElem>(element(V2TIM_ELEM_TYPE_FILE));
}
// The element has a groupID() of its own, read from the element's JSON and independent of the
// message's groupID().
std::optional<V2TimGroupTipsElem> V2TimMessage::groupTipsElem() const
{
    return asElem<V2TimGroupTipsElem>(element(V2TIM_ELEM_TYPE_GROUP_TIPS));
}
std::optional<V2TimGroupReportElem> V2TimMessage::groupReportElem() const
{
    return asElem<V2TimGroupReportElem>(element(V2TIM_ELEM_TYPE_GROUP_REPORT));
}

} // namespace orvat
