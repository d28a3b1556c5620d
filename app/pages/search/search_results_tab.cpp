/*
 * Shows the search results of one scope as a single scrolling list and carries out what its rows
 * ask for. Data goes one way: the tab state signals a change, publish turns the state into rows
 * with searchRows, adds the heights the rows have reported and hands them to the list's source.
 * Actions go the other way, from a row widget through the shared SearchRowActions to the state or
 * to navigation. Each publish also queues a check for loading the next page.
 */
#include "search_results_tab.h"

#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/paged_list/row_list_source.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/routes/app_routes.h"
#include "app/viewmodels/search/search_results_tab_state.h"
#include "framework/async/spawn.h"

#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Takes its arguments by value because the coroutine frame has to own them: it can outlive the
// call that started it.
QCoro::Task<> openGuarded(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

} // namespace

SearchResultsTab::SearchResultsTab(ProviderContainer &container, SearchScope scope,
                                   QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_state(new SearchResultsTabState(container, scope, this))
    , m_actions(std::make_shared<SearchRowActions>())
{
    setObjectName(QStringLiteral("search-tab-") + searchScopeApiValue(scope));
    // The callbacks hold the tab by plain pointer. The struct is shared with the rows, but its
    // functions may only be called while the tab lives.
    m_actions->openCreator = [this](qint64 id) { open(AppRoutes::creatorDetailPath(id)); };
    m_actions->openPost = [this](qint64 id) { open(AppRoutes::postDetailPath(id)); };
    m_actions->openCommunity = [this](qint64 id) { open(AppRoutes::communityDetailPath(id)); };
    m_actions->follow = [this](qint64 id) {
        spawn(m_state->toggleFollow(id), QStringLiteral("search.follow"));
    };
    m_actions->join = [this](qint64 id) {
        spawn(m_state->join(id), QStringLiteral("search.join"));
    };
    m_actions->loadMore = [this] { spawn(m_state->loadMore(), QStringLiteral("search.more")); };
    m_actions->reload = [this] { spawn(m_state->load(), QStringLiteral("search.reload")); };
    m_actions->showAllCreators = [this] { emit showAllCreators(); };

    auto source = std::make_unique<RowListSource<SearchRow>>();
    // Taken before the source moves into the list state, which owns it from then on; publish still
    // needs this pointer to hand over new rows.
    m_source = source.get();
    m_source->setOnReload([this] { spawn(m_state->load(), QStringLiteral("search.pull")); });
    auto listState = std::make_shared<OrvatPagedListState>(std::move(source));
    std::shared_ptr<const SearchRowActions> actions = m_actions;
    OrvatWidgetRows<SearchRow, SearchRowWidget> rows{
        .create =
            [this, actions](QWidget *parent) {
                auto *row = new SearchRowWidget(actions, parent);
                // Heights are stored by row key, not by widget, because a pooled widget is bound
                // to other rows later. A row asking for 420 at width 600 stores {600, 420};
                // publish copies that into the row, and measure() returns it after the next bind.
                connect(row, &SearchRowWidget::heightWanted, this,
                        [this](const QString &key, int width, int height) {
                            m_measured.insert(key, {width, height});
                            publish();
                        });
                return row;
            },
        .bind = [](SearchRowWidget &widget, const SearchRow &row) { widget.bind(row); },
        .text = [](const SearchRow &row) {
            // Communities need a case of their own: their `text` holds the search keyword, not a
            // name. The kinds under default give their own text, which is empty for a gap.
            switch (row.kind) {
            case SearchRow::Kind::creator:
                return row.creator.name;
            case SearchRow::Kind::content:
                return searchContentText(row.content.post);
            case SearchRow::Kind::community:
                return row.community.name;
            default:
                return row.text;
            }
        },
    };
    m_list = new OrvatPagedList<SearchRow>(std::move(listState), std::move(rows), this);
    m_list->setObjectName(QStringLiteral("search-list-") + searchScopeApiValue(scope));
    // The rows bring their own footer with "没有更多了", so the list's own end mark would say it twice.
    m_list->setEndOfListShown(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    QScrollBar *bar = m_list->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &SearchResultsTab::checkAutoLoad);
    // New or removed rows change the distance to the end without moving the scroll value, so the
    // range is followed as well.
    connect(bar, &QScrollBar::rangeChanged, this, &SearchResultsTab::checkAutoLoad);
    connect(m_state, &SearchResultsTabState::changed, this, &SearchResultsTab::publish);
    connect(m_state, &SearchResultsTabState::failed, this, [this](const QString &text) {
        OrvatToast::show(this, text, OrvatToastType::Error, std::chrono::seconds(4));
    });
    publish();
}

SearchResultsTab::~SearchResultsTab() = default;

void SearchResultsTab::setKeyword(const QString &keyword)
{
    m_state->setKeyword(keyword);
}

// The pool's order need not match the order on screen, so the widgets are sorted by their y
// position.
QList<SearchRowWidget *> SearchResultsTab::rowWidgets() const
{
    QList<SearchRowWidget *> out;
    for (QWidget *widget : m_list->rowWidgets()) {
        if (auto *row = qobject_cast<SearchRowWidget *>(widget))
            out.append(row);
    }
    std::sort(out.begin(), out.end(),
              [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return out;
}

// Passes the pixels left below the view to the state, which decides. With a maximum of 2000 and a
// value of 1880, that is 120. Any body other than the list has nothing to page through.
void SearchResultsTab::checkAutoLoad()
{
    if (m_state->body() != SearchResultsTabState::Body::list)
        return;
    const QScrollBar *bar = m_list->verticalScrollBar();
    const int remaining = std::max(0, bar->maximum() - bar->value());
    if (m_state->shouldAutoLoad(remaining))
        spawn(m_state->loadMore(), QStringLiteral("search.auto"));
}

void SearchResultsTab::open(const QString &location)
{
    spawn(openGuarded(QPointer<QWidget>(this), location), QStringLiteral("search.open"));
}

// Rebuilds all rows from the state. Names are looked up again each time, which is why a changed
// remark only has to call this method.
void SearchResultsTab::publish()
{
    // Kept so that resizeEvent can tell whether the status rows were built for another height.
    m_fillHeight = m_list->viewport()->height();
    SearchRowsInput input;
    input.state = m_state;
    input.fillHeight = m_fillHeight;
    input.creatorName = [this](const CreatorSummary &creator) {
        UserNameQuery query;
        query.creatorId = creator.id;
        return userName(this, creator.displayName, query);
    };
    input.authorName = [this](const FeedPost &post) {
        UserNameQuery query;
        query.userId = QString::number(post.author.id);
        query.deleted = post.author.isDeletedUser;
        return userName(this, post.author.displayName, query);
    };
    m_rows = searchRows(input);
    // Only heights of rows that still exist are carried over, so the table can't outgrow the list.
    // With heights for posts 7 and 9 and a row left only for 9, the entry of 7 is dropped.
    QHash<QString, std::pair<int, int>> measured;
    for (SearchRow &row : m_rows) {
        if (const auto it = m_measured.constFind(row.key); it != m_measured.constEnd()) {
            row.measuredWidth = it->first;
            row.measuredHeight = it->second;
            measured.insert(row.key, *it);
        }
    }
    m_measured = std::move(measured);
    m_source->setRows(m_rows);
    // A short first page leaves the end in view: page on without a scroll.
    if (!m_autoLoadQueued) {
        // The flag folds several publishes into one check, made once control is back in the event
        // loop. It is cleared before the check so that a publish caused by the load can queue
        // another.
        m_autoLoadQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_autoLoadQueued = false;
            checkAutoLoad();
        });
    }
}

// Connects at most once: a valid connection ends the search, while a tab that found no name data
// tries again at its next show.
void SearchResultsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Remarks edited elsewhere rename the cards; the data is found once the tab is in a page.
    if (!m_namesChanged)
        if (UserDisplayNameData *names = userDisplayNameData(this))
            m_namesChanged =
                connect(names, &UserDisplayNameData::changed, this, &SearchResultsTab::publish);
}

// Only a new viewport height needs new rows, because fillHeight is part of the row data; the width
// is not.
void SearchResultsTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_list->viewport()->height() != m_fillHeight)
        publish();
}

} // namespace orvat
