#pragma once

#include "app/models/companion/companion_benefit.h"
#include "framework/state/async_value.h"
#include "framework/state/provider_container.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

namespace orvat {

class CompanionAsync;
class OrvatHeaderTabView;
class OrvatPagedListState;
template <typename Item> class OrvatPagedList;

// Shows the points balance of `account` in `view`: CompanionPointsHero, with
// "积分明细" when `details` is given.
void showCompanionPointsBalance(CompanionAsync *view, const AsyncValue<CompanionAccount> &account,
                                std::function<void()> details);

// The points mall: the points balance as a header that folds away over two
// tabs, "服务券" (the mall's items) and "兑换记录" (the coupons bought), each
// a paged list whose pull to refresh reads the account again too.
class CompanionMallView : public QWidget
{
    Q_OBJECT
public:
    enum Tab { Items = 0, Redemptions = 1 };

    // The page builds the rows (`row`, again whenever the record or the
    // command state changes) and what follows each list (`footer`).
    struct Hooks
    {
        std::function<QWidget *(const CompanionBenefitItem &, Tab)> row;
        std::function<QWidget *()> footer;
        std::function<void()> details;
    };

    static const QString itemsPath;
    static const QString redemptionsPath;

    CompanionMallView(ProviderContainer &container, Hooks hooks, int index = Items,
                      QWidget *parent = nullptr);
    ~CompanionMallView() override;

    int currentIndex() const;
    OrvatHeaderTabView *tabs() const { return m_tabs; }
    CompanionAsync *balance() const { return m_balance; }
    // The list of `tab`, or null until its tab was first shown.
    OrvatPagedList<CompanionBenefitItem> *list(int tab) const;

    // Reloads the list on screen (and, through its refresh, the account).
    QCoro::Task<> refreshCurrent();
    // Builds the rows in view again (a command started or ended).
    void rebuildRows();

signals:
    void currentChanged(int index);

private:
    QWidget *buildList(int tab);

    ProviderContainer &m_container;
    Hooks m_hooks;
    CompanionAsync *m_balance;
    OrvatHeaderTabView *m_tabs;
    std::array<std::shared_ptr<OrvatPagedListState>, 2> m_states;
    std::array<QPointer<OrvatPagedList<CompanionBenefitItem>>, 2> m_lists;
    std::vector<ProviderSubscription> m_subscriptions;
};

} // namespace orvat
