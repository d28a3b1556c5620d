/*
 * Turns the page's state into a flat, ordered list of rows, rebuilt from scratch on each call and
 * holding no state of its own.
 */
#include "my_reports_rows.h"

#include "app/viewmodels/my_reports/my_reports_state.h"

namespace orvat {

QString reportNumberTitle(qint64 id)
{
    return QStringLiteral("举报编号 ") + QString::number(id);
}

std::vector<MyReportsRow> myReportsRows(const MyReportsState &state)
{
    std::vector<MyReportsRow> rows;
    // Returning here keeps the previous account's reports and buttons out of the list.
    if (state.identityChanged()) {
        rows.push_back({QStringLiteral("notice"), MyReportsRow::Kind::notice, {},
                        QStringLiteral("登录状态已变更，请重新进入")});
        return rows;
    }
    const bool loading = state.isLoading();
    // An error does not hide records already loaded; they follow below it.
    if (!state.errorText().isEmpty())
        rows.push_back(
            {QStringLiteral("error"), MyReportsRow::Kind::error, {}, state.errorText(), !loading});
    // While loading or after an error, an empty list does not yet prove that there are no reports.
    if (!loading && state.errorText().isEmpty() && state.records().isEmpty())
        rows.push_back({QStringLiteral("empty"), MyReportsRow::Kind::empty, {},
                        QStringLiteral("暂无举报记录")});
    // The id makes the key, so record 42 keeps "record:42" wherever it moves.
    for (const ReportRecord &record : state.records())
        rows.push_back({QStringLiteral("record:%1").arg(record.id), MyReportsRow::Kind::record,
                        record, reportStatusLabel(record.status)});
    if (loading)
        rows.push_back({QStringLiteral("loading"), MyReportsRow::Kind::loading, {}, {}});
    if (state.hasMore() && !loading)
        rows.push_back(
            {QStringLiteral("more"), MyReportsRow::Kind::more, {}, QStringLiteral("加载更多")});
    return rows;
}

} // namespace orvat
