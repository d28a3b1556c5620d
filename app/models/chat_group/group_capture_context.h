#pragma once

#include "app/models/im/payload/im_group_capture_trust.h"
#include "framework/json/json.h"

#include <QSet>
#include <QString>

namespace orvat {

// How the service wants screen captures of one group reported, for the
// signed-in member: whether reporting is on, which membership and IM binding
// an event must name, which service accounts may post capture notices into
// the group, and how long and how many events may wait for delivery.
struct GroupCaptureContext
{
    static constexpr int kDefaultQueueTtlSeconds = 600;
    static constexpr int kDefaultQueueMaxEvents = 100;

    bool enabled = false;
    qint64 chatGroupId = 0;
    QString providerGroupId; // the IM group id
    QString membershipId;
    QString imGroupBindingId;
    QSet<QString> trustedSenderAccounts;
    int queueTtlSeconds = kDefaultQueueTtlSeconds;
    int queueMaxEvents = kDefaultQueueMaxEvents;

    static GroupCaptureContext fromJson(const Json &object);

    // The ids every event needs are all there.
    bool isUsable() const;
    // One group seen through one membership and binding: "chat:membership:binding".
    QString exposureKey() const;
    // What the capture-notice reading needs of this context.
    ImGroupCaptureTrust trust() const;

    // A queue limit as the service sends it: an integer in the value's text,
    // `fallback` when missing or not an integer, kept within 1..`fallback`.
    static int queueLimit(const Json *value, int fallback);

    friend bool operator==(const GroupCaptureContext &, const GroupCaptureContext &) = default;
};

} // namespace orvat
