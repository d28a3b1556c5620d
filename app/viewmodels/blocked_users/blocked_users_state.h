#pragma once

#include "app/api/mine/mine_account_repository.h"
#include "app/session/session_state.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class ProviderContainer;

// What the block list asks of its page. Every call comes while the state lives.
class BlockedUsersUi
{
public:
    virtual ~BlockedUsersUi() = default;
    // "移除黑名单？" for `user`: true for "确认移除".
    virtual QCoro::Task<bool> confirmUnblock(MineBlockedUser user) = 0;
    virtual void toast(const QString &text) = 0;
};

// Whether `userId` may go into a "/users/{id}/..." path: a positive decimal
// number and nothing else. Lists drop entries that fail it.
bool isBlockListUserId(const QString &userId);

// The block list without widgets: the first page, pages appended as the user
// scrolls (an id already listed is skipped), and unblocking, which removes
// the rows in place. Answers of an older load, or of another session, are
// dropped.
class BlockedUsersState : public QObject
{
    Q_OBJECT
public:
    static constexpr int pageSize = 20;

    BlockedUsersState(ProviderContainer &container, BlockedUsersUi &ui, QObject *parent = nullptr);
    ~BlockedUsersState() override;

    const QList<MineBlockedUser> &users() const { return m_users; }
    const std::optional<QString> &nextCursor() const { return m_nextCursor; }
    bool hasMore() const { return m_hasMore; }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    // The failure of the last first-page load, empty when it did not fail.
    const QString &error() const { return m_error; }
    bool isUnblocking(const QString &userId) const { return m_unblocking.contains(userId); }
    quint64 generation() const { return m_generation; }

    // The first page again; `showLoading` off keeps the rows while it loads (a pull).
    void reload(bool showLoading = true);
    // The next page; "加载更多" calls it, also after a failed page.
    void loadMore();
    // The next page as the end comes near: not again after a failed page
    // until "加载更多" or a reload, or a short list would retry without end.
    void loadMoreNearEnd();
    bool loadMoreFailed() const { return m_loadMoreFailed; }
    void unblock(const QString &userId);

signals:
    void changed();

private:
    static QCoro::Task<> runReload(QPointer<BlockedUsersState> self, quint64 generation,
                                   std::shared_ptr<MineAccountRepository> repository,
                                   SessionIdentity identity);
    static QCoro::Task<> runLoadMore(QPointer<BlockedUsersState> self, quint64 generation,
                                     std::shared_ptr<MineAccountRepository> repository,
                                     SessionIdentity identity, QString cursor);
    static QCoro::Task<> runUnblock(QPointer<BlockedUsersState> self, MineBlockedUser user,
                                    std::shared_ptr<MineAccountRepository> repository,
                                    SessionIdentity identity);

    bool isCurrent(quint64 generation, const SessionIdentity &identity) const;
    void takePage(const MineBlockedUsersPage &page, bool replace);

    ProviderContainer &m_container;
    BlockedUsersUi &m_ui;
    QList<MineBlockedUser> m_users;
    QSet<QString> m_ids;
    std::optional<QString> m_nextCursor;
    bool m_hasMore = false;
    bool m_loading = false;
    bool m_loadingMore = false;
    bool m_loadMoreFailed = false;
    QString m_error;
    quint64 m_generation = 0;
    QSet<QString> m_unblocking;
};

} // namespace orvat
