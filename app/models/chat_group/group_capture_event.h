#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

enum class GroupCaptureEventType {
    screenshot,       // "screenshot"
    recordingVisible, // "recording_visible": a screen recording showed the group
    captureVisible,   // "capture_visible": some other capture (mirroring) showed it
};

QString groupCaptureEventTypeApiValue(GroupCaptureEventType type);
std::optional<GroupCaptureEventType> groupCaptureEventTypeFromApiValue(const QString &value);

// One observed capture of a group chat, waiting to be reported. The client
// event id is also the report's idempotency key, so a resend after an unknown
// outcome is recognised by the service.
struct GroupCaptureEvent
{
    static constexpr int kProtocolVersion = 2;
    // Events claiming to come from further ahead than this are not believed.
    static constexpr int kFutureToleranceSeconds = 120;

    QString clientEventId;
    qint64 chatGroupId = 0;
    QString expectedMembershipId;
    QString expectedImGroupBindingId;
    GroupCaptureEventType eventType = GroupCaptureEventType::screenshot;
    QDateTime observedAt; // UTC
    QString platform;
    QString detector;
    QString surface = QStringLiteral("group_chat");
    std::optional<QString> captureCycleId;

    // The body of the report, keys in the order the service documents.
    OrderedJson toRequest() const;
    // The report's body plus the group, as the journal keeps it.
    OrderedJson toJournal() const;
    // An entry of the journal; nothing unless every field has its shape.
    static std::optional<GroupCaptureEvent> fromJournal(const Json &entry);

    // Older than `ttlSeconds`, or too far in the future to be believed.
    bool isExpiredAt(const QDateTime &now, int ttlSeconds) const;

    friend bool operator==(const GroupCaptureEvent &, const GroupCaptureEvent &) = default;
};

} // namespace orvat
