#pragma once

#include "app/api/notification/notification_repository.h"
#include "app/models/feed/cursor_page.h"
#include "app/models/notification/announcement.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "framework/state/provider.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

namespace orvat {

using AnnouncementPage = CursorPage<AnnouncementSummary>;

// The first page of the official announcements, read again for every
// account; ends with the page that shows it.
QCoro::Task<AnnouncementPage> loadOfficialAnnouncements(Ref ref);
inline const FutureProvider<AnnouncementPage>
    officialAnnouncementsProvider(loadOfficialAnnouncements, AutoDispose);

// The announcements a page shows: the first page it was given, then the
// pages "加载更多" appends. A first page other than the one shown starts the
// list over from it, and a later page asked for before that is dropped, as is
// one answered for another session.
class AnnouncementListState : public QObject
{
    Q_OBJECT
public:
    explicit AnnouncementListState(ProviderContainer &container, QObject *parent = nullptr);

    void setFirstPage(const AnnouncementPage &page);
    const QList<AnnouncementSummary> &items() const { return m_items; }
    // More pages exist and the service named where they start.
    bool hasMore() const;
    bool isLoadingMore() const { return m_loadingMore; }

    // Appends the next page, leaving out announcements already shown; does
    // nothing while a page loads or when there is no more. A failure is
    // reported through loadMoreFailed().
    QCoro::Task<> loadMore();

signals:
    void changed();
    void loadMoreFailed(const QString &message);

private:
    static QCoro::Task<> runLoadMore(QPointer<AnnouncementListState> self,
                                     std::shared_ptr<NotificationRepository> repository,
                                     QString cursor, MessageCenterSessionKey key,
                                     quint64 generation);
    bool isCurrent(const MessageCenterSessionKey &key, quint64 generation) const;

    ProviderContainer &m_container;
    std::optional<AnnouncementPage> m_firstPage;
    QList<AnnouncementSummary> m_items;
    std::optional<QString> m_nextCursor;
    bool m_hasMore = false;
    bool m_loadingMore = false;
    quint64 m_generation = 0;
};

} // namespace orvat
