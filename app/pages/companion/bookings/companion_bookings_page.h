#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

namespace orvat {

class ActionGuard;
class CompanionScaffold;
class OrvatAppBarTextAction;
class OrvatIconButton;
class OrvatPagedListState;
class OrvatPagedListView;
class OrvatSecondaryTabView;
class ProviderContainer;

// The companion orders, page by page: the buyer's ("我的预约"), the service
// person's ("我的服务订单"), each in eight status tabs with a list of its own,
// or the open requests a service person may claim ("可接预约"), one list whose
// cards carry the claim bar.
class CompanionBookingsPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int tabCount = 8;

    // `scope` and `statusGroup` as the route's query gives them (empty: the defaults).
    CompanionBookingsPage(ProviderContainer &container, const QString &scope,
                          const QString &statusGroup, QWidget *parent = nullptr);
    ~CompanionBookingsPage() override;

    const QString &scope() const { return m_scope; }
    // The key of the tab shown ("all" for the open requests).
    QString selectedGroup() const;
    QString title() const;
    CompanionScaffold *scaffold() const { return m_scaffold; }
    OrvatIconButton *refreshButton() const { return m_refresh; }
    // "接单工作台", shown on the order lists (not on the open requests).
    OrvatAppBarTextAction *workbenchAction() const { return m_workbench; }
    // Null for the open requests, which have no tabs.
    OrvatSecondaryTabView *tabs() const { return m_tabs; }
    // The list of a tab, null until the tab was first shown (the open
    // requests' one list is tab 0).
    OrvatPagedListView *list(int tab) const;
    OrvatPagedListView *visibleList() const;

    // A new query of the route: what changed is built afresh and reloads from
    // its first page.
    void setQuery(const QString &scope, const QString &statusGroup);
    // "刷新预约": the visible list from its first page.
    void refreshVisible();

    // Cards are at most this wide; a wider list centres them.
    static constexpr int maxContentWidth = 720;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildBody();
    QWidget *buildList(int tab);
    void open(const QString &location);

    ProviderContainer &m_container;
    QString m_scope;
    QString m_routeGroup;
    int m_selected = 0;
    std::unique_ptr<ActionGuard> m_guard;
    CompanionScaffold *m_scaffold = nullptr;
    OrvatIconButton *m_refresh = nullptr;
    OrvatAppBarTextAction *m_workbench = nullptr;
    OrvatSecondaryTabView *m_tabs = nullptr;
    std::array<std::shared_ptr<OrvatPagedListState>, tabCount> m_states{};
    std::array<OrvatPagedListView *, tabCount> m_lists{};
};

} // namespace orvat
