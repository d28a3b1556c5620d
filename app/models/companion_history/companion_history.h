#pragma once

#include "app/models/companion/companion_provider.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// A history row: its `status` is the segment's own (`segment_status`) when
// the server gives one, so a replaced segment of a completed order reads as
// replaced, not as the order's state.
CompanionServiceHistory companionHistoryRecord(const Json &object);

// One segment as its detail page shows it: the row plus the times service
// really began and ended and where.
struct CompanionHistoryDetail
{
    CompanionServiceHistory row;
    std::optional<QDateTime> serviceStartedAt;
    std::optional<QDateTime> serviceEndedAt;
    QString locationName;

    // An appeal is `open` or `review_pending`.
    bool hasOpenAppeal() const;
    // The server allows `appeal` and none is open.
    bool canAppeal() const;

    static CompanionHistoryDetail fromJson(const Json &object);
    friend bool operator==(const CompanionHistoryDetail &,
                           const CompanionHistoryDetail &) = default;
};

// Whether an appeal in `status` still awaits its outcome.
bool companionHistoryAppealIsOpen(const QString &status);

// The segment's status in words; "服务记录" for one this client does not know.
QString companionHistoryStatus(const QString &status);
// An appeal's status in words; "处理中" for one this client does not know.
QString companionHistoryAppealStatus(const QString &status);

} // namespace orvat
