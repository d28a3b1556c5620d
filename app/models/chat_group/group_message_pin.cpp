#include "group_message_pin.h"

#include "app/core/json/api_decoders.h"
#include "chat_group_json_readers.h"

namespace orvat {

namespace {

using namespace groupjson;

QString trimmedText(const Json &object, const char *key)
{
    return text(at(object, key)).trimmed();
}

std::optional<qint64> lenientInteger(const Json &object, const char *key)
{
    const Json *value = at(object, key);
    if (!value || !(value->is_number() || value->is_string()))
        return std::nullopt;
    return ApiDecoders::tryInteger(*value);
}

} // namespace

GroupPinnedMessage GroupPinnedMessage::fromJson(const Json &object)
{
    GroupPinnedMessage pin;
    pin.id = trimmedText(object, "id");
    pin.providerMessageId = trimmedText(object, "provider_message_id");
    pin.providerMessageSequence = lenientInteger(object, "provider_message_sequence");
    pin.providerMessageRandom = lenientInteger(object, "provider_message_random");
    pin.senderImUserId = trimmedText(object, "sender_im_user_id");
    pin.senderDisplayName = trimmedText(object, "sender_display_name");
    pin.messageKind = trimmedText(object, "message_kind");
    pin.previewText = trimmedText(object, "preview_text");
    pin.sentAt = timestamp(at(object, "sent_at"));
    pin.pinnedAt = timestamp(at(object, "pinned_at"));
    pin.version = integer(at(object, "version"));
    return pin;
}

GroupMessagePinState GroupMessagePinState::fromJson(const Json &object)
{
    GroupMessagePinState state;
    state.pinVersion = integer(at(object, "pin_version"));
    if (const Json *items = at(object, "items"); items && items->is_array()) {
        for (const Json &element : *items) {
            if (state.items.size() >= kMaxPins)
                break;
            if (!element.is_object())
                continue;
            GroupPinnedMessage pin = GroupPinnedMessage::fromJson(element);
            if (!pin.id.isEmpty())
                state.items.append(std::move(pin));
        }
    } else if (const Json *item = at(object, "item"); item && item->is_object()) {
        GroupPinnedMessage pin = GroupPinnedMessage::fromJson(*item);
        if (!pin.id.isEmpty())
            state.items.append(std::move(pin));
    }
    return state;
}

std::optional<GroupPinnedMessage>
GroupMessagePinState::findByProviderMessageId(const QString &id) const
{
    const QString wanted = id.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const GroupPinnedMessage &pin : items) {
        if (pin.providerMessageId == wanted)
            return pin;
    }
    return std::nullopt;
}

} // namespace orvat
