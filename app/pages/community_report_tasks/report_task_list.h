#pragma once

#include "report_task_rows.h"

#include <QWidget>
#include <functional>

namespace orvat {

template <typename Item> class OrvatPagedList;
template <typename Row> class RowListSource;
class ReportTaskRowWidget;

// One tab's list: a single virtualised paged list of case cards with the
// list's status and "加载更多" as rows. A pull at the top or F5 runs
// `onRefresh`.
class ReportTaskList : public QWidget
{
    Q_OBJECT
public:
    explicit ReportTaskList(int tab, QWidget *parent = nullptr);
    ~ReportTaskList() override;

    std::function<void()> onRefresh;
    std::function<void()> onRetry;
    std::function<void()> onMore;
    std::function<void(qint64)> onDetails;

    void setRows(std::vector<ReportTaskRow> rows);
    const std::vector<ReportTaskRow> &rows() const { return m_rows; }
    OrvatPagedList<ReportTaskRow> *list() const { return m_list; }
    // The pooled rows in view, top to bottom.
    QList<ReportTaskRowWidget *> rowWidgets() const;

private:
    RowListSource<ReportTaskRow> *m_source = nullptr;
    OrvatPagedList<ReportTaskRow> *m_list = nullptr;
    std::vector<ReportTaskRow> m_rows;
};

} // namespace orvat
