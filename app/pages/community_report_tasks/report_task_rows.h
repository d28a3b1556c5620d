#pragma once

#include "app/models/community/moderation_case.h"

#include <QString>
#include <vector>

namespace orvat {

class CommunityReportTasksState;

// One row of a report tasks list: a case, or what stands in for the list
// (spinner, a line with or without "重试"), or the "加载更多" footer.
struct ReportTaskRow
{
    enum class Kind { item, loading, message, more };

    QString key;
    Kind kind = Kind::item;
    ModerationCase item;
    QString text;
    bool retry = false;
    // The footer while the next page loads.
    bool busy = false;

    friend bool operator==(const ReportTaskRow &, const ReportTaskRow &) = default;
};

// The rows of the selected tab: the cases, then the load's error (with a
// retry) or "加载更多" while more exist; in place of an empty list the
// spinner, the error or "暂无举报待办".
std::vector<ReportTaskRow> reportTaskRows(const CommunityReportTasksState &state);

} // namespace orvat
