#pragma once

#include "app/models/search/search_scope.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class ActionGuard;
class OrvatSecondaryTabView;
class ProviderContainer;
class SearchHeaderBar;
class SearchResultsTab;

// "/search/results": the field with the route's keyword over four tabs
// ("综合", "内容", "UP主", "社区"), each a results list of its own that keeps
// its state while the page lives. Submitting stores the keyword in the
// history and replaces the route with the current tab's scope.
class SearchResultsPage : public QWidget
{
    Q_OBJECT
public:
    SearchResultsPage(ProviderContainer &container, const QString &keyword, SearchScope scope,
                      QWidget *parent = nullptr);
    ~SearchResultsPage() override;

    // The route changed under the page: the field takes the keyword, every
    // tab searches for it, and after the frame the view jumps to `scope`.
    void setRoute(const QString &keyword, SearchScope scope);

    SearchHeaderBar *header() const { return m_header; }
    OrvatSecondaryTabView *tabView() const { return m_tabs; }
    SearchScope currentScope() const { return m_scope; }
    // The tab of `scope` once it was shown, else null.
    SearchResultsTab *tab(SearchScope scope) const;

    QCoro::Task<> submit(QString keyword);

private:
    static QCoro::Task<> runSubmit(QPointer<SearchResultsPage> self, QString keyword);
    void leave();

    ProviderContainer &m_container;
    std::unique_ptr<ActionGuard> m_guard;
    QString m_keyword;
    SearchScope m_scope;
    SearchHeaderBar *m_header;
    OrvatSecondaryTabView *m_tabs;
    std::array<QPointer<SearchResultsTab>, 4> m_built;
};

} // namespace orvat
