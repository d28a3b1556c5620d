/*
 * Shows the results for one keyword in a tab per search scope and lets the user search again from
 * the header. m_keyword and m_scope are the shared state: the tab factory, the refresh action and
 * a new search read them, while setRoute() and the tab view's change signal update them. A new
 * search passes the guard, is added to the history, and then replaces the route or, without a
 * router, calls setRoute() directly.
 */
#include "search_results_page.h"

#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/components/common/tabs/orvat_secondary_tab_view.h"
#include "app/components/search/search_header_bar.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/stores/search/search_history_store.h"
#include "app/utils/action_guard.h"
#include "app/viewmodels/search/search_results_tab_state.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "framework/state/provider_container.h"
#include "search_results_tab.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace orvat {

namespace {

QCoro::Task<> popPage(QPointer<Router> router)
{
    if (router)
        co_await router->pop();
}

} // namespace

SearchResultsPage::SearchResultsPage(ProviderContainer &container, const QString &keyword,
                                     SearchScope scope, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_guard(std::make_unique<ActionGuard>(*container.read(clockProvider)))
    , m_keyword(keyword.trimmed())
    , m_scope(scope)
    , m_header(new SearchHeaderBar(SearchHeaderBar::Kind::results, this))
    , m_tabs(nullptr)
{
    setObjectName(QStringLiteral("search-results-page"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::surface);
    setPalette(palette);
    m_header->setText(m_keyword);

    // m_tabs is still null while the view is being constructed, so the factory body must not use
    // it; the creators link reads it later, when its signal fires.
    m_tabs = new OrvatSecondaryTabView(
        searchScopeLabels(),
        [this](int index) -> QWidget * {
            auto *tab = new SearchResultsTab(m_container, searchScopeAt(index));
            connect(tab, &SearchResultsTab::showAllCreators, this, [this] {
                m_tabs->setCurrentIndex(searchScopeIndex(SearchScope::creators));
            });
            // Recorded so that tab() and setRoute() can reach the tab. Its keyword comes from
            // m_keyword, so a tab built after setRoute() starts with the current word.
            m_built[std::size_t(index)] = tab;
            tab->setKeyword(m_keyword);
            return tab;
        },
        searchScopeIndex(scope), nullptr, this);
    m_tabs->setObjectName(QStringLiteral("search-tabs"));
    connect(m_tabs, &OrvatSecondaryTabView::currentChanged, this,
            [this](int index) { m_scope = searchScopeAt(index); });

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(m_header);
    root->addWidget(m_tabs, 1);

    connect(m_header, &SearchHeaderBar::submitted, this, [this](const QString &text) {
        spawn(submit(text), QStringLiteral("search.resubmit"));
    });
    connect(m_header, &SearchHeaderBar::cancelled, this, &SearchResultsPage::leave);
    // Reloads the tab of the current scope alone, and does nothing if that tab has not been built.
    connect(m_header, &SearchHeaderBar::refreshRequested, this, [this] {
        if (SearchResultsTab *shown = tab(m_scope))
            spawn(shown->state().load(), QStringLiteral("search.refresh"));
    });
}

SearchResultsPage::~SearchResultsPage() = default;

// Null for a scope whose tab is not built or has been deleted, so callers must check.
SearchResultsTab *SearchResultsPage::tab(SearchScope scope) const
{
    return m_built[std::size_t(searchScopeIndex(scope))].data();
}

// Ignores a route that changes nothing: with "qt" shown, " qt " on the same scope trims to the
// same word and leaves the tabs untouched.
void SearchResultsPage::setRoute(const QString &keyword, SearchScope scope)
{
    const QString trimmed = keyword.trimmed();
    if (trimmed == m_keyword && scope == m_scope)
        return;
    m_keyword = trimmed;
    m_header->setText(trimmed);
    m_scope = scope;
    for (const QPointer<SearchResultsTab> &built : m_built) {
        if (built)
            built->setKeyword(trimmed);
    }
    // The tab switch waits for the next turn of the event loop, while m_scope already holds the
    // new scope.
    QTimer::singleShot(0, this, [self = QPointer<SearchResultsPage>(this), scope] {
        if (self)
            self->m_tabs->setCurrentIndex(searchScopeIndex(scope));
    });
}

QCoro::Task<> SearchResultsPage::submit(QString keyword)
{
    ActionGuard::Action action = [self = QPointer<SearchResultsPage>(this), keyword] {
        return runSubmit(self, keyword);
    };
    return m_guard->run(std::move(action));
}

QCoro::Task<> SearchResultsPage::runSubmit(QPointer<SearchResultsPage> self, QString keyword)
{
    const QString trimmed = keyword.trimmed();
    if (!self || trimmed.isEmpty())
        co_return;
    // Held as a shared_ptr, so the store outlives the await even if the page does not.
    const std::shared_ptr<SearchHistoryStore> history =
        self->m_container.read(searchHistoryStoreProvider);
    co_await history->add(trimmed);
    if (!self)
        co_return;
    // Read after the await, so the search keeps the scope that is current by then. `all` becomes
    // nullopt, the others pass their API value.
    const SearchScope scope = self->m_scope;
    const QString location = AppRoutes::searchResultsPath(
        trimmed, scope == SearchScope::all ? std::nullopt
                                           : std::optional<QString>(searchScopeApiValue(scope)));
    // Replacing the location instead of pushing one keeps repeated searches from piling up behind
    // this page.
    if (Router *router = Router::of(self))
        router->replace(location);
    else
        self->setRoute(trimmed, scope);
}

// Goes back if possible and otherwise opens the search page, for instance when the results were
// the first page opened.
void SearchResultsPage::leave()
{
    Router *router = Router::of(this);
    if (!router)
        return;
    if (router->canPop())
        spawn(popPage(QPointer<Router>(router)), QStringLiteral("search.leave"));
    else
        router->go(AppRoutes::search);
}

} // namespace orvat
