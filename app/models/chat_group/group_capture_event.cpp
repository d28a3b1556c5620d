#include "group_capture_event.h"

#include "framework/time/iso_date_time.h"

namespace orvat {

QString groupCaptureEventTypeApiValue(GroupCaptureEventType type)
{
    switch (type) {
    case GroupCaptureEventType::screenshot:
        return QStringLiteral("screenshot");
    case GroupCaptureEventType::recordingVisible:
        return QStringLiteral("recording_visible");
    case GroupCaptureEventType::captureVisible:
        return QStringLiteral("capture_visible");
    }
    return QStringLiteral("screenshot");
}

std::optional<GroupCaptureEventType> groupCaptureEventTypeFromApiValue(const QString &value)
{
    for (const auto type :
         {GroupCaptureEventType::screenshot, GroupCaptureEventType::recordingVisible,
          GroupCaptureEventType::captureVisible}) {
        if (groupCaptureEventTypeApiValue(type) == value)
            return type;
    }
    return std::nullopt;
}

OrderedJson GroupCaptureEvent::toRequest() const
{
    OrderedJson body = OrderedJson::object();
    body["client_event_id"] = toStdString(clientEventId);
    body["expected_membership_id"] = toStdString(expectedMembershipId);
    body["expected_im_group_binding_id"] = toStdString(expectedImGroupBindingId);
    body["event_type"] = toStdString(groupCaptureEventTypeApiValue(eventType));
    body["observed_at"] = toStdString(IsoDateTime::formatUtc(observedAt));
    body["capture_cycle_id"] =
        captureCycleId ? OrderedJson(toStdString(*captureCycleId)) : OrderedJson(nullptr);
    body["surface"] = toStdString(surface);
    body["platform"] = toStdString(platform);
    body["detector"] = toStdString(detector);
    body["protocol_version"] = kProtocolVersion;
    return body;
}

OrderedJson GroupCaptureEvent::toJournal() const
{
    OrderedJson entry = toRequest();
    entry["chat_group_id"] = chatGroupId;
    return entry;
}

namespace {

std::optional<QString> textField(const Json &entry, const char *key)
{
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_string())
        return std::nullopt;
    return toQString(found->get<std::string>());
}

} // namespace

std::optional<GroupCaptureEvent> GroupCaptureEvent::fromJournal(const Json &entry)
{
    if (!entry.is_object())
        return std::nullopt;
    const auto clientEventId = textField(entry, "client_event_id");
    const auto membershipId = textField(entry, "expected_membership_id");
    const auto bindingId = textField(entry, "expected_im_group_binding_id");
    const auto eventType = textField(entry, "event_type");
    const auto observedAtText = textField(entry, "observed_at");
    const auto platform = textField(entry, "platform");
    const auto detector = textField(entry, "detector");
    const auto surface = textField(entry, "surface");
    if (!clientEventId || !membershipId || !bindingId || !eventType || !observedAtText ||
        !platform || !detector || !surface)
        return std::nullopt;
    const auto type = groupCaptureEventTypeFromApiValue(*eventType);
    const auto observedAt = IsoDateTime::parse(*observedAtText, ZonelessTime::Utc);
    if (!type || !observedAt)
        return std::nullopt;
    const auto group = entry.find("chat_group_id");
    if (group == entry.end() || !group->is_number_integer())
        return std::nullopt;
    std::optional<QString> cycleId;
    if (const auto cycle = entry.find("capture_cycle_id"); cycle != entry.end()) {
        if (cycle->is_string())
            cycleId = toQString(cycle->get<std::string>());
        else if (!cycle->is_null())
            return std::nullopt;
    }

    GroupCaptureEvent event;
    event.clientEventId = *clientEventId;
    event.chatGroupId = group->get<qint64>();
    event.expectedMembershipId = *membershipId;
    event.expectedImGroupBindingId = *bindingId;
    event.eventType = *type;
    event.observedAt = *observedAt;
    event.platform = *platform;
    event.detector = *detector;
    event.surface = *surface;
    event.captureCycleId = cycleId;
    return event;
}

bool GroupCaptureEvent::isExpiredAt(const QDateTime &now, int ttlSeconds) const
{
    const qint64 ageMs = observedAt.msecsTo(now);
    return ageMs > qint64(ttlSeconds) * 1000 || -ageMs > qint64(kFutureToleranceSeconds) * 1000;
}

} // namespace orvat
