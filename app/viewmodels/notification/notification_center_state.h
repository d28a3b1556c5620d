#pragma once

#include "app/config/companion_availability.h"
#include "app/models/notification/notification_page.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "framework/state/provider_container.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace orvat {

class NotificationRepository;

// What the system messages state asks of its page: dialogs, toasts and
// navigation. Every call comes while the page is mounted.
class NotificationCenterUi
{
public:
    virtual ~NotificationCenterUi() = default;
    // "一键已读" / "是否将所有系统消息标记为已读？": true for "确认".
    virtual QCoro::Task<bool> confirmMarkAll() = 0;
    // "通知暂不可查看" with only "我知道了".
    virtual QCoro::Task<> showInitialUnavailable() = 0;
    // "通知加载失败" with "取消" and "重试": true for "重试".
    virtual QCoro::Task<bool> askInitialRetry() = 0;
    virtual void toast(const QString &text, bool error) = 0;
    // Pushes a notification's destination.
    virtual void navigate(const QString &location) = 0;
    // A notification without destination.
    virtual void showDetails(const NotificationItem &item) = 0;
};

// The system messages page without widgets: the first page and the list grown
// from it, the notifications read on this page, marking all read, opening a
// notification and the notification the page was opened for. Every answer is
// applied only while the state lives and the message centre's session key is
// the one noted when the work began.
class NotificationCenterState : public QObject
{
    Q_OBJECT
public:
    enum class Screen { loading, failed, empty, list };

    // Starts loading the first page at once.
    NotificationCenterState(ProviderContainer &container, NotificationCenterUi &ui,
                            QObject *parent = nullptr);
    ~NotificationCenterState() override;

    Screen screen() const;
    // The notifications shown: the list without hidden companion notices.
    QList<NotificationItem> visibleItems() const;
    bool isShownRead(const NotificationItem &item) const;
    const std::optional<NotificationPage> &firstPage() const { return m_firstPage; }
    const QSet<qint64> &locallyReadIds() const { return m_locallyRead; }
    qint64 effectiveUnreadCount() const;
    bool canMarkAll() const;
    bool markingAll() const { return m_markingAll; }
    bool hasMore() const { return m_hasMore; }
    bool loadingMore() const { return m_loadingMore; }
    bool isOpening(qint64 id) const { return m_opening.contains(id); }
    // The message centre's session the state was last reset for still holds.
    bool isCurrent(const MessageCenterSessionKey &key) const;

    // Loads the first page again ("重试" and every reload).
    void reload();
    // Pull to refresh: forgets the local read marks, reloads, then refreshes
    // the message centre's counters.
    QCoro::Task<> refresh();
    QCoro::Task<> markAllRead();
    QCoro::Task<> loadMore();
    QCoro::Task<> open(qint64 id);
    // The notification the page was opened for (ids of 0 and below are none).
    QCoro::Task<> openInitial(qint64 id);

signals:
    void changed();

private:
    using Alive = std::shared_ptr<bool>;

    static QCoro::Task<std::optional<NotificationPage>>
    runLoad(QPointer<NotificationCenterState> self, std::shared_ptr<NotificationRepository> repo,
            quint64 generation);
    static QCoro::Task<> runRefresh(QPointer<NotificationCenterState> self);
    static QCoro::Task<> runMarkAll(QPointer<NotificationCenterState> self);
    static QCoro::Task<> runLoadMore(QPointer<NotificationCenterState> self);
    static QCoro::Task<> runOpen(QPointer<NotificationCenterState> self, qint64 id);
    static QCoro::Task<> runOpenInitial(QPointer<NotificationCenterState> self, qint64 id);

    MessageCenterSessionKey key() const;
    std::shared_ptr<NotificationRepository> repository() const;
    std::optional<CompanionSwitches> companionSwitches() const;
    bool isHidden(const NotificationItem &item) const;
    // Starts a reload and hands its first page (nothing when it failed or
    // was overtaken).
    QCoro::Task<std::optional<NotificationPage>> load();
    void reportRead(qint64 id, qint64 unreadCount);
    void sessionMoved();

    ProviderContainer &m_container;
    NotificationCenterUi &m_ui;
    MessageCenterSessionKey m_key;
    quint64 m_generation = 0;
    bool m_loading = true;
    bool m_failed = false;
    std::optional<NotificationPage> m_firstPage;
    QList<NotificationItem> m_items;
    std::optional<QString> m_nextCursor;
    bool m_hasMore = false;
    bool m_loadingMore = false;
    QSet<qint64> m_opening;
    QSet<qint64> m_locallyRead;
    bool m_markingAll = false;
    std::vector<ProviderSubscription> m_listeners;
};

} // namespace orvat
