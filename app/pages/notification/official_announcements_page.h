#pragma once

#include "framework/widgets/provider_watcher.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QStackedWidget;

namespace orvat {

class AnnouncementListState;
class NotificationEmptyState;
class NotificationErrorState;
class OfficialAnnouncementListView;
class OrvatListStatus;
class ProviderContainer;
struct AnnouncementSummary;

// "官方公告": the service's announcements, a tile each (cover or type
// pictogram, title), opening the announcement's page; paged by "加载更多",
// refreshed by pulling the list down.
class OfficialAnnouncementsPage : public QWidget
{
    Q_OBJECT
public:
    enum class Shown { loading, error, empty, list };

    explicit OfficialAnnouncementsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~OfficialAnnouncementsPage() override;

    Shown shown() const;
    OfficialAnnouncementListView *listView() const { return m_list; }
    NotificationErrorState *errorState() const { return m_error; }
    NotificationEmptyState *emptyState() const { return m_empty; }
    AnnouncementListState *listState() const { return m_state; }
    bool isRefreshing() const { return m_refreshing; }

    // Reloads the first page keeping the list shown until it arrives.
    void refresh();
    void retry();

private:
    void update();
    void showList();
    void open(const AnnouncementSummary &announcement);
    static QCoro::Task<> runRefresh(QPointer<OfficialAnnouncementsPage> self,
                                    ProviderContainer *container);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    AnnouncementListState *m_state;
    QStackedWidget *m_stack;
    OrvatListStatus *m_loading;
    NotificationErrorState *m_error;
    NotificationEmptyState *m_empty;
    OfficialAnnouncementListView *m_list;
    QWidget *m_progress;
    bool m_refreshing = false;
};

} // namespace orvat
