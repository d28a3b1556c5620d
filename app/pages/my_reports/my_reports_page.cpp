/*
 * Shows the reports as a pooled list whose loading, error and load-more lines are ordinary rows.
 * Each change of the state is turned into a full set of rows and given to the list's source.
 * Actions travel the other way: signals of the row widgets and activations from the list end in
 * the same few methods, which start the state's coroutines or open a report.
 */
#include "my_reports_page.h"

#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/paged_list/row_list_source.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/routes/app_routes.h"
#include "app/viewmodels/my_reports/my_reports_state.h"
#include "framework/async/spawn.h"
#include "my_reports_row_widget.h"

#include <QVBoxLayout>
#include <algorithm>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("orvat.my_reports");

QString rowText(const MyReportsRow &row)
{
    switch (row.kind) {
    case MyReportsRow::Kind::record:
        return reportNumberTitle(row.record.id) + QLatin1Char(' ') + row.text;
    case MyReportsRow::Kind::loading:
        return QStringLiteral("正在加载");
    default:
        return row.text;
    }
}

// Takes its arguments by value so that they live in the coroutine while it waits; the weak pointer
// does not keep the page alive. The result of the pushed page is dropped.
QCoro::Task<> push(QPointer<QWidget> context, QString location)
{
    QCoro::Task<std::any> pushing = GuardedNavigation::pushGuarded(context, std::move(location));
    co_await std::move(pushing);
}

} // namespace

MyReportsPage::MyReportsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_state(new MyReportsState(container, this))
{
    setObjectName(QStringLiteral("my_reports_page"));
    auto source = std::make_unique<RowListSource<MyReportsRow>>();
    // Taken before the source moves into the list state, which owns it from then on. The pointer
    // is good only as long as that state lives.
    m_source = source.get();
    m_source->setOnReload([this] { reload(); });
    auto state = std::make_shared<OrvatPagedListState>(std::move(source));
    OrvatWidgetRows<MyReportsRow, MyReportsRowWidget> rows{
        .create =
            [this](QWidget *rowParent) {
                auto *row = new MyReportsRowWidget(rowParent);
                // Connected on creation and not in bind, since a reused widget would otherwise
                // gain a connection per bind and answer one click several times.
                connect(row, &MyReportsRowWidget::openRequested, this, &MyReportsPage::open);
                connect(row, &MyReportsRowWidget::retryRequested, this, &MyReportsPage::reload);
                connect(row, &MyReportsRowWidget::moreRequested, this, &MyReportsPage::loadMore);
                return row;
            },
        .bind = [](MyReportsRowWidget &widget, const MyReportsRow &row) { widget.bind(row); },
        .text = rowText,
    };
    m_list = new OrvatPagedList<MyReportsRow>(std::move(state), std::move(rows));
    m_list->setObjectName(QStringLiteral("my-reports-list"));
    m_list->setAccessibleName(QStringLiteral("我的举报"));
    // The list's own end and failure displays are off, because the rows already carry such lines.
    m_list->setEndOfListShown(false);
    m_list->setFailures(PagedListFailures::Hidden);
    m_list->setInsets(QMargins(0, 6, 0, 12));
    m_list->onItemActivated([this](const MyReportsRow &row) { activate(row); });

    m_scaffold = new MineDetailScaffold(QStringLiteral("我的举报"), m_list);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // Connected before the first load starts, so no change is missed; the direct call shows the
    // initial state meanwhile.
    connect(m_state, &MyReportsState::changed, this, &MyReportsPage::update);
    update();
    reload();
}

MyReportsPage::~MyReportsPage() = default;

QList<MyReportsRowWidget *> MyReportsPage::rowWidgets() const
{
    QList<MyReportsRowWidget *> out;
    for (QWidget *widget : m_list->rowWidgets()) {
        // Pooled widgets that are not in use can be hidden, and their order need not match the
        // screen, hence this check and the sort by y.
        if (auto *row = qobject_cast<MyReportsRowWidget *>(widget); row && row->isVisible())
            out.append(row);
    }
    std::sort(out.begin(), out.end(),
              [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return out;
}

void MyReportsPage::reload()
{
    spawn(m_state->reload(), kTag);
}

void MyReportsPage::loadMore()
{
    spawn(m_state->loadMore(), kTag);
}

void MyReportsPage::open(qint64 reportId)
{
    // Covers both ways in, the row's signal and activate(): once the identity has changed, the
    // rows on show may belong to the earlier one.
    if (m_state->identityChanged())
        return;
    spawn(push(this, AppRoutes::mineReportPath(reportId)), kTag);
}

void MyReportsPage::activate(const MyReportsRow &row)
{
    switch (row.kind) {
    case MyReportsRow::Kind::record:
        open(row.record.id);
        break;
    case MyReportsRow::Kind::error:
        // Activation comes from the list and not from the row's own retry control, so the flag has
        // to be checked here as well.
        if (row.retryEnabled)
            reload();
        break;
    case MyReportsRow::Kind::more:
        loadMore();
        break;
    default:
        break;
    }
}

// Hides QWidget::update(), so a plain update() in this class rebuilds the rows and does not
// request a repaint.
void MyReportsPage::update()
{
    std::vector<MyReportsRow> rows = myReportsRows(*m_state);
    // The state can change without altering a row; the list is then left alone.
    if (rows == m_rows)
        return;
    // A copy, because the source takes the original and the next comparison needs these rows.
    m_rows = rows;
    m_source->setRows(std::move(rows));
}

} // namespace orvat
