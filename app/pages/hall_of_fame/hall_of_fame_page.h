#pragma once

#include "app/viewmodels/creator/hall_of_fame_view_model.h"
#include "framework/widgets/provider_watcher.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class HallCategoryList;
class HallQuickSortRow;
class OrvatHeaderTabView;
class ProviderContainer;
struct HallCategoryListInput;
struct HallRowActions;
enum class AppLifecycleState;
enum class OrvatTabChange;

// "名人堂" (/home/hall-of-fame): creators ranked by the server. A header
// ("名人堂", "精选推荐作者", back, and "筛选与排序" that opens the filter
// page) and the quick sorts fold away above a pinned strip of categories
// ("全部" and the interest catalogue); each category is a sideways page with
// one list of ranking cards. The route's category (absent, blank or
// "recommend": all creators) picks the first tab; a category the catalogue
// does not have ends on "全部" once the catalogue is there.
//
// The page is active while it is in front and the application is resumed;
// leaving for the filters, a creator or a post deactivates it until the
// route returns, so no hall summaries are read meanwhile.
class HallOfFamePage : public QWidget
{
    Q_OBJECT
public:
    HallOfFamePage(ProviderContainer &container, std::optional<QString> routeCategory,
                   QWidget *parent = nullptr);
    ~HallOfFamePage() override;

    OrvatHeaderTabView *tabView() const { return m_tabs; }
    HallQuickSortRow *quickSort() const { return m_quickSort; }
    // The list of the tab at `index`, or null before it was first shown.
    HallCategoryList *categoryList(int index) const;
    // The categories of the tabs: none ("全部") then the catalogue's codes.
    const QList<std::optional<QString>> &categories() const { return m_categories; }
    bool isActive() const { return m_active; }
    int activationCount() const { return m_activation; }

    // Tells the page the application moved to `state`.
    void lifecycleChanged(AppLifecycleState state);

private:
    void update();
    QWidget *buildTab(int index);
    HallCategoryListInput listInput(int index) const;
    void pushInputs();
    void setActive(bool active);
    void tabChanged(int index, OrvatTabChange change);
    void chooseSort(HomeCreatorSort sort);
    void openFilters();
    void openRoute(const QString &location);
    void follow(qint64 creatorId);
    HallOfFameViewModel &viewModel() const;
    HomeCreatorFilterSelection activeSelection() const;

    static QCoro::Task<> filters(QPointer<HallOfFamePage> self, HallOfFameKey family,
                                 HomeCreatorFilterSelection selection);
    static QCoro::Task<> navigate(QPointer<HallOfFamePage> self, QString location);
    static QCoro::Task<> toggleFollow(QPointer<HallOfFamePage> self, ProviderContainer *container,
                                      HallOfFameKey family, qint64 creatorId);

    ProviderContainer &m_container;
    std::optional<QString> m_routeCategory;
    ProviderWatcher m_watcher;
    HallQuickSortRow *m_quickSort = nullptr;
    OrvatHeaderTabView *m_tabs = nullptr;
    std::map<int, QPointer<HallCategoryList>> m_lists;

    HallOfFameKey m_family;
    std::optional<HallOfFameState> m_state;
    bool m_viewModelError = false;
    QList<std::optional<QString>> m_categories;
    QStringList m_layoutCodes;
    qint64 m_layoutRevision = -1;
    std::optional<SessionIdentity> m_layoutIdentity;
    bool m_active = true;
    int m_activation = 0;
    int m_pageIndex = 0;
    // What stands in for the pages while the route's category waits for the catalogue.
    enum class Placeholder { none, skeleton, error };
    Placeholder m_placeholder = Placeholder::none;
    bool m_fallbackQueued = false;
    bool m_jumpQueued = false;
};

} // namespace orvat
