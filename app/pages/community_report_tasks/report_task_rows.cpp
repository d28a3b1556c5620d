/*
 * Flattens the selected tab's state into rows, one for each case and at most one closing row,
 * chosen by the first condition that holds.
 */
#include "report_task_rows.h"

#include "app/viewmodels/community_report_tasks/community_report_tasks_state.h"

namespace orvat {

std::vector<ReportTaskRow> reportTaskRows(const CommunityReportTasksState &state)
{
    std::vector<ReportTaskRow> rows;
    const QList<ModerationCase> &cases = state.cases();
    rows.reserve(size_t(cases.size()) + 1);
    for (const ModerationCase &item : cases) {
        ReportTaskRow row;
        row.key = QStringLiteral("case-%1").arg(item.id);
        row.item = item;
        rows.push_back(std::move(row));
    }
    ReportTaskRow last;
    // The order decides: a first load hides an earlier error, and an error comes before the empty
    // text, so a failed load does not read as no cases. Three cases with more to fetch give four
    // rows.
    if (cases.isEmpty() && state.loading()) {
        last.kind = ReportTaskRow::Kind::loading;
        last.key = QStringLiteral("loading");
    } else if (state.error()) {
        last.kind = ReportTaskRow::Kind::message;
        last.key = QStringLiteral("error");
        last.text = *state.error();
        last.retry = true;
    } else if (cases.isEmpty()) {
        last.kind = ReportTaskRow::Kind::message;
        last.key = QStringLiteral("empty");
        last.text = QStringLiteral("暂无举报待办");
    } else if (state.hasMore()) {
        last.kind = ReportTaskRow::Kind::more;
        last.key = QStringLiteral("more");
        // While the next page loads the footer stays in place, merely marked busy.
        last.busy = state.loading();
    } else {
        return rows;
    }
    rows.push_back(std::move(last));
    return rows;
}

} // namespace orvat
