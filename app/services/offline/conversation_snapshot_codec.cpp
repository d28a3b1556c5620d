/*
 * Converts the conversation list to a JSON array and back, one object per conversation under the
 * same key names in both directions, so a key renamed on one side has to be renamed on the other.
 * Reading is strict about kind, id, title and unread count, and about optional texts of the wrong
 * type, which throw. Times and flags are read leniently and fall back to absent or false. One
 * throw ends the whole decode, so a partly read list is not returned.
 */
#include "conversation_snapshot_codec.h"

#include "app/core/errors/format_exception.h"
#include "framework/time/iso_date_time.h"

namespace orvat {

namespace {

// Absent becomes JSON null while an empty text stays an empty string, and optionalText reads the
// two back as different values.
OrderedJson textOrNull(const std::optional<QString> &text)
{
    return text ? OrderedJson(toStdString(*text)) : OrderedJson(nullptr);
}

OrderedJson timeOrNull(const std::optional<QDateTime> &time)
{
    // An invalid time is written as null too, so lenientTime reads it back as absent.
    if (!time || !time->isValid())
        return nullptr;
    return toStdString(IsoDateTime::formatUtc(time->toUTC()));
}

// The pointer leads into the object and lasts no longer than it. A key that is present with the
// value null still gives a non-null pointer, so callers test the type as well.
const Json *member(const Json &object, const char *name)
{
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

QString requiredText(const Json &object, const char *name)
{
    const Json *value = member(object, name);
    if (!value || !value->is_string())
        throw JsonTypeError(QStringLiteral("conversation %1 is not text").arg(name));
    return toQString(value->get<std::string>());
}

std::optional<QString> optionalText(const Json &object, const char *name)
{
    const Json *value = member(object, name);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw JsonTypeError(QStringLiteral("conversation %1 is not text").arg(name));
    return toQString(value->get<std::string>());
}

std::optional<QDateTime> lenientTime(const Json &object, const char *name)
{
    const Json *value = member(object, name);
    if (!value || !value->is_string())
        return std::nullopt;
    return IsoDateTime::parse(toQString(value->get<std::string>()));
}

bool isTrue(const Json &object, const char *name)
{
    // Only a JSON true counts: a missing key, null, 1 or the text "true" gives false.
    const Json *value = member(object, name);
    return value && value->is_boolean() && value->get<bool>();
}

ImConversationKey keyOf(const Json &object)
{
    const Json *id = member(object, "id");
    const Json *kind = member(object, "kind");
    // The type is tested before get, which would otherwise throw the JSON library's own exception
    // instead of the FormatException below. A kind of 3, for example, leaves parsedKind empty.
    const auto parsedKind = kind && kind->is_string()
                                ? imConversationKindFromName(toQString(kind->get<std::string>()))
                                : std::nullopt;
    if (!id || !id->is_string() || id->get<std::string>().empty() || !parsedKind)
        throw FormatException(QStringLiteral("conversation identity"));
    return {*parsedKind, toQString(id->get<std::string>())};
}

} // namespace

OrderedJson encodeConversationSnapshot(const QList<ImConversation> &conversations)
{
    OrderedJson items = OrderedJson::array();
    for (const ImConversation &c : conversations) {
        OrderedJson item = OrderedJson::object();
        item["kind"] = toStdString(imConversationKindName(c.key.kind));
        item["id"] = toStdString(c.key.targetId);
        item["title"] = toStdString(c.title);
        item["avatar"] = textOrNull(c.avatarUrl);
        item["last"] = textOrNull(c.lastMessagePreview);
        item["unread"] = c.unreadCount;
        item["updated"] = timeOrNull(c.updatedAt);
        item["message_at"] = timeOrNull(c.lastMessageAt);
        item["sort_at"] = timeOrNull(c.orderedAt);
        item["pinned"] = c.pinned;
        item["mention"] = c.hasUnreadMention;
        items.push_back(std::move(item));
    }
    return items;
}

QList<ImConversation> decodeConversationSnapshot(const Json &value)
{
    if (!value.is_array())
        throw JsonTypeError(QStringLiteral("conversation snapshot is not a list"));
    QList<ImConversation> conversations;
    conversations.reserve(static_cast<qsizetype>(value.size()));
    for (const Json &item : value) {
        if (!item.is_object())
            throw JsonTypeError(QStringLiteral("conversation is not an object"));
        ImConversation c;
        c.key = keyOf(item);
        c.title = requiredText(item, "title");
        const Json *unread = member(item, "unread");
        // A count written as 3.0 is parsed as a floating-point number and refused; 3 passes.
        if (!unread || !unread->is_number_integer())
            throw JsonTypeError(QStringLiteral("conversation unread is not an integer"));
        c.unreadCount = unread->get<qint64>();
        c.avatarUrl = optionalText(item, "avatar");
        c.lastMessagePreview = optionalText(item, "last");
        c.updatedAt = lenientTime(item, "updated");
        c.lastMessageAt = lenientTime(item, "message_at");
        c.orderedAt = lenientTime(item, "sort_at");
        c.pinned = isTrue(item, "pinned");
        c.hasUnreadMention = isTrue(item, "mention");
        conversations.append(std::move(c));
    }
    return conversations;
}

} // namespace orvat
