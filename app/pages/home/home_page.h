#pragma once

#include "app/models/home/home_content.h"
#include "app/viewmodels/home/home_session_key.h"
#include "framework/widgets/provider_watcher.h"
#include "home_post_rows.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace orvat {

class ActionGuard;
class Clock;
class HomeHeader;
class HomeListHeader;
class HomeViewModel;
class HomePostRowWidget;
class ProviderContainer;
struct HomeHeaderActions;
template <typename Item> class OrvatPagedList;
template <typename Row> class RowListSource;

// The first tab of the main shell ("/home"): the brand header pinned above
// one virtualised list whose header holds the entry section (notices, the
// banners, the companion card, the category chips and operations) and the
// featured creators, and whose rows are the new creators' posts, pooled.
// A pull past the top, F5 and every retry run the foreground refresh; the
// shell's refresh of tab 0 runs one of its own kind.
class HomePage : public QWidget
{
    Q_OBJECT
public:
    explicit HomePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~HomePage() override;

    HomeHeader *homeHeader() const { return m_homeHeader; }
    HomeListHeader *listHeader() const { return m_header; }
    OrvatPagedList<HomePostRow> *list() const { return m_list; }
    const std::vector<HomePostRow> &rows() const { return m_rows; }
    // The pooled post rows in view, top to bottom.
    QList<HomePostRowWidget *> rowWidgets() const;

    // Opens a banner or a category operation as a tap does.
    void openOperation(const HomeBanner &banner);
    // The pull-to-refresh and retry path.
    void refreshFromUser();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void update();
    void publishRows();
    void push(const QString &location);
    void refresh(bool background);
    void afterFirstFrame();
    HomeViewModel &viewModel() const;

    static QCoro::Task<> foregroundRefresh(ProviderContainer *container, HomeSessionKey key,
                                           std::shared_ptr<ActionGuard> guard);
    static QCoro::Task<> openLink(QPointer<HomePage> self, ProviderContainer *container,
                                  std::optional<QString> link);
    static QCoro::Task<> requestPermissions(QPointer<HomePage> self,
                                            ProviderContainer *container);

    ProviderContainer &m_container;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<ActionGuard> m_guard;
    ProviderWatcher m_watcher;
    std::shared_ptr<HomeHeaderActions> m_headerActions;
    std::shared_ptr<HomePostRowActions> m_rowActions;
    HomeHeader *m_homeHeader = nullptr;
    HomeListHeader *m_header = nullptr;
    RowListSource<HomePostRow> *m_source = nullptr;
    OrvatPagedList<HomePostRow> *m_list = nullptr;
    std::vector<HomePostRow> m_rows;
    QHash<QString, std::pair<int, int>> m_measured;
    std::optional<HomeSessionKey> m_key;
    std::optional<HomeViewState> m_shown;
    std::optional<qint64> m_refreshRevision;
    QString m_reportedView;
    bool m_painted = false;
};

} // namespace orvat
