/*
 * Wraps a generic paged list for one tab. Rows come in through setRows and go to a row source; the
 * list creates row widgets, binds rows to them, and their signals leave through the public
 * callbacks. A callback is looked up when its event arrives, so the owner can set it after
 * construction, and an unset one does nothing.
 */
#include "report_task_list.h"

#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/paged_list/row_list_source.h"
#include "app/components/moderation/community_report_task_card.h"
#include "report_task_row_widget.h"

#include <QVBoxLayout>
#include <algorithm>

namespace orvat {

ReportTaskList::ReportTaskList(int tab, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("community-report-tasks-tab-%1").arg(tab));
    auto source = std::make_unique<RowListSource<ReportTaskRow>>();
    // Taken before the source is moved into the list state, which owns it from then on; this
    // pointer must not be deleted here.
    m_source = source.get();
    m_source->setOnReload([this] {
        if (onRefresh)
            onRefresh();
    });
    auto state = std::make_shared<OrvatPagedListState>(std::move(source));
    OrvatWidgetRows<ReportTaskRow, ReportTaskRowWidget> rows{
        .create =
            [this](QWidget *parent) {
                auto *row = new ReportTaskRowWidget(parent);
                // Signals are connected once, at creation. Binding another row changes only the
                // content, so a reused widget does not report an action twice.
                connect(row, &ReportTaskRowWidget::detailsRequested, this, [this](qint64 id) {
                    if (onDetails)
                        onDetails(id);
                });
                connect(row, &ReportTaskRowWidget::retryRequested, this, [this] {
                    if (onRetry)
                        onRetry();
                });
                connect(row, &ReportTaskRowWidget::moreRequested, this, [this] {
                    if (onMore)
                        onMore();
                });
                return row;
            },
        .bind = [](ReportTaskRowWidget &widget, const ReportTaskRow &row) { widget.bind(row); },
        .text =
            [](const ReportTaskRow &row) {
                // Loading and footer rows carry no text of their own, so their wording is given
                // here and should match what the row widget shows.
                if (row.kind == ReportTaskRow::Kind::item)
                    return row.item.statusLabel() + QLatin1Char(' ') +
                           CommunityReportTaskCard::headline(row.item);
                if (row.kind == ReportTaskRow::Kind::loading)
                    return QStringLiteral("正在加载");
                if (row.kind == ReportTaskRow::Kind::more)
                    return row.busy ? QStringLiteral("加载中…") : QStringLiteral("加载更多");
                return row.text;
            },
    };
    m_list = new OrvatPagedList<ReportTaskRow>(std::move(state), std::move(rows), this);
    m_list->setObjectName(QStringLiteral("community-report-tasks-list-%1").arg(tab));
    m_list->setEndOfListShown(false);
    m_list->setInsets(QMargins(0, 6, 0, 6));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
}

ReportTaskList::~ReportTaskList() = default;

void ReportTaskList::setRows(std::vector<ReportTaskRow> rows)
{
    // Equal rows stop here, so a state change that does not touch this tab leaves the list
    // undisturbed.
    if (rows == m_rows)
        return;
    // The copy has to come first, as the next line moves the rows away.
    m_rows = rows;
    m_source->setRows(std::move(rows));
}

QList<ReportTaskRowWidget *> ReportTaskList::rowWidgets() const
{
    QList<ReportTaskRowWidget *> out;
    for (QWidget *widget : m_list->rowWidgets()) {
        if (auto *row = qobject_cast<ReportTaskRowWidget *>(widget))
            out.append(row);
    }
    // The order of the widgets handed out need not be their order on screen, so they are sorted by
    // position.
    std::sort(out.begin(), out.end(),
              [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return out;
}

} // namespace orvat
