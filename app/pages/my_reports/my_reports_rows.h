#pragma once

#include "app/models/report/report_record.h"

#include <QString>
#include <vector>

namespace orvat {

class MyReportsState;

// One row of "我的举报": the changed-account notice, the error with "重试",
// the empty line, a report's card, the spinner or "加载更多".
struct MyReportsRow
{
    enum class Kind { notice, error, empty, record, loading, more };

    QString key;
    Kind kind = Kind::record;
    ReportRecord record;
    QString text;
    // "重试" waits while a load runs.
    bool retryEnabled = true;

    friend bool operator==(const MyReportsRow &, const MyReportsRow &) = default;
};

// Only the notice once the account changed; else the error, the empty line,
// the cards, the spinner while loading and "加载更多" while more exist.
std::vector<MyReportsRow> myReportsRows(const MyReportsState &state);

// "举报编号 " and the id.
QString reportNumberTitle(qint64 id);

} // namespace orvat
