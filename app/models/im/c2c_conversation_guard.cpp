/*
 * Reads, writes and checks one guard entry. `fromJson` does not reject bad fields but leaves them
 * zero, empty or absent, so a caller has to ask `isUsable` before relying on the result. `toJson`
 * writes the same keys, so a stored entry goes back through `fromJson`.
 */
#include "c2c_conversation_guard.h"

#include "framework/time/iso_date_time.h"

namespace orvat {

namespace {
const QString kTerminated = QStringLiteral("terminated");
const QString kReopened = QStringLiteral("relationship_reopened");

QString textOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? QString() : jsonValueText(*it);
}

// Converts by way of text, so the string "42" reads as 42. Text that is no whole number or
// overflows 64 bits gives 0.
qint64 integerOf(const Json &object, const char *key)
{
    bool ok = false;
    const qint64 value = textOf(object, key).toLongLong(&ok);
    return ok ? value : 0;
}

std::optional<QDateTime> zonedInstantOf(const Json &object, const char *key)
{
    const QString text = textOf(object, key);
    // Without a zone the same text would mean different instants on different machines.
    if (text.isEmpty() || !IsoDateTime::endsWithZoneDesignator(text))
        return std::nullopt;
    return IsoDateTime::parse(text, ZonelessTime::Reject);
}

OrderedJson instantJson(const std::optional<QDateTime> &instant)
{
    return instant ? OrderedJson(toStdString(IsoDateTime::formatUtc(*instant))) : OrderedJson();
}
} // namespace

C2cConversationGuard C2cConversationGuard::fromJson(const Json &object)
{
    C2cConversationGuard guard;
    if (!object.is_object())
        return guard;
    guard.id = integerOf(object, "id");
    guard.peerUserId = integerOf(object, "peer_user_id");
    // The snapshot compares this id exactly, so stray spaces would keep it from matching a chat.
    guard.peerImUserId = textOf(object, "peer_im_user_id").trimmed();
    guard.relationEpoch = integerOf(object, "relation_epoch");
    guard.eventType = textOf(object, "event_type");
    guard.notBefore = zonedInstantOf(object, "not_before");
    guard.createdAt = zonedInstantOf(object, "created_at");
    return guard;
}

OrderedJson C2cConversationGuard::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["id"] = id;
    json["peer_user_id"] = peerUserId;
    json["peer_im_user_id"] = toStdString(peerImUserId);
    json["relation_epoch"] = relationEpoch;
    json["event_type"] = toStdString(eventType);
    json["not_before"] = instantJson(notBefore);
    json["created_at"] = instantJson(createdAt);
    return json;
}

bool C2cConversationGuard::isUsable() const
{
    // Zero also stands for unreadable, so these tests catch missing fields. `notBefore` is not
    // covered; the snapshot checks it separately.
    return id > 0 && peerUserId > 0 && relationEpoch > 0 &&
           (eventType == kTerminated || eventType == kReopened);
}

bool C2cConversationGuard::isRelationshipReopened() const
{
    return eventType == kReopened;
}

} // namespace orvat
