/*
 * Holds the block list as it is read page by page and takes a user out once the unblock has
 * succeeded. Each reload starts a new generation, and isCurrent drops answers to an older one or
 * to another session; loadMore continues in the current generation from the cursor that takePage
 * stored. m_users keeps the order and m_ids the same ids for the duplicate test, so the two must
 * change together. Unblocks depend on the session but not on the generation.
 */
#include "blocked_users_state.h"

#include "app/api/mine/mine_repository_provider.h"
#include "app/core/errors/api_exception.h"
#include "app/models/mine/mine_blocked_user.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
#include "framework/state/provider_container.h"

#include <QUuid>

namespace orvat {

namespace {

const QString kLoadMoreFailed = QStringLiteral("加载更多失败，请稍后重试");
const QString kUnblockFailed = QStringLiteral("移除黑名单失败，请稍后重试");

// A new key for each unblock request, made only after the user has confirmed.
QString freshKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

bool isBlockListUserId(const QString &userId)
{
    // Only the id exactly as it would be sent: no padding, no leading zeros.
    const std::optional<QString> id = blockableUserId(userId);
    return id && *id == userId;
}

BlockedUsersState::BlockedUsersState(ProviderContainer &container, BlockedUsersUi &ui,
                                     QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_ui(ui)
{
}

// Nothing is cancelled here. Running coroutines find their QPointer null and stop, though an
// unblock already sent may still take effect at the service.
BlockedUsersState::~BlockedUsersState() = default;

// Both tests are needed: the generation catches a newer reload, the identity a change of session
// that no reload has followed yet.
bool BlockedUsersState::isCurrent(quint64 generation, const SessionIdentity &identity) const
{
    return generation == m_generation && m_container.read(sessionIdentityProvider) == identity;
}

// The old list stays in place until the first page arrives. From generation 3 this moves to 4, and
// whatever was started under 3 is ignored when it ends.
void BlockedUsersState::reload(bool showLoading)
{
    const quint64 generation = ++m_generation;
    m_error.clear();
    // Only ever set here, not cleared. If a quiet reload overtakes a visible one, the older run is
    // dropped before it can reset the flag, and the newer run does so.
    if (showLoading)
        m_loading = true;
    // A load of the older generation may still run; its end is not ours.
    m_loadingMore = false;
    m_loadMoreFailed = false;
    emit changed();
    spawn(runReload(QPointer<BlockedUsersState>(this), generation,
                    m_container.read(mineAccountRepositoryProvider),
                    m_container.read(sessionIdentityProvider)),
          QStringLiteral("blocked_users.reload"));
}

QCoro::Task<> BlockedUsersState::runReload(QPointer<BlockedUsersState> self, quint64 generation,
                                           std::shared_ptr<MineAccountRepository> repository,
                                           SessionIdentity identity)
{
    std::optional<MineBlockedUsersPage> page;
    QString error;
    try {
        QCoro::Task<MineBlockedUsersPage> fetch =
            repository->fetchBlockedUsers(std::nullopt, pageSize);
        page = co_await std::move(fetch);
    } catch (const ApiException &e) {
        error = e.message().trimmed().isEmpty() ? QStringLiteral("数据加载失败") : e.message();
    } catch (...) {
        error = QStringLiteral("数据加载失败");
    }
    if (!self || !self->isCurrent(generation, identity))
        co_return;
    // A failed reload leaves the users and the cursor alone and only sets the error beside them.
    if (page)
        self->takePage(*page, true);
    else
        self->m_error = error;
    self->m_loading = false;
    emit self->changed();
}

// The first page replaces the list, later ones extend it. Entries already held are skipped: with
// ids 5 and 8 in the list, a page of 8 and 9 adds only 9.
void BlockedUsersState::takePage(const MineBlockedUsersPage &page, bool replace)
{
    if (replace) {
        m_users.clear();
        m_ids.clear();
    }
    for (const MineBlockedUser &user : page.items) {
        if (!isBlockListUserId(user.userId) || m_ids.contains(user.userId))
            continue;
        m_ids.insert(user.userId);
        m_users.append(user);
    }
    // A cursor of nothing but spaces counts as none.
    const QString cursor = page.nextCursor.value_or(QString()).trimmed();
    m_nextCursor = cursor.isEmpty() ? std::nullopt : std::optional<QString>(cursor);
    // A page that says there is more but names no cursor ends the list.
    m_hasMore = page.hasMore && m_nextCursor.has_value();
}

// After a failure this does nothing, or each scroll near the end would send the failing request
// again and show another toast. A direct call of loadMore is the way to retry, as it clears the
// flag.
void BlockedUsersState::loadMoreNearEnd()
{
    if (!m_loadMoreFailed)
        loadMore();
}

void BlockedUsersState::loadMore()
{
    if (m_loading || m_loadingMore || !m_hasMore || !m_nextCursor)
        return;
    // Set before the coroutine is spawned, so a second call returns at the test above and the same
    // cursor is not read twice at once.
    m_loadingMore = true;
    m_loadMoreFailed = false;
    emit changed();
    spawn(runLoadMore(QPointer<BlockedUsersState>(this), m_generation,
                      m_container.read(mineAccountRepositoryProvider),
                      m_container.read(sessionIdentityProvider), *m_nextCursor),
          QStringLiteral("blocked_users.load_more"));
}

QCoro::Task<> BlockedUsersState::runLoadMore(QPointer<BlockedUsersState> self, quint64 generation,
                                             std::shared_ptr<MineAccountRepository> repository,
                                             SessionIdentity identity, QString cursor)
{
    std::optional<MineBlockedUsersPage> page;
    try {
        QCoro::Task<MineBlockedUsersPage> fetch = repository->fetchBlockedUsers(cursor, pageSize);
        page = co_await std::move(fetch);
    } catch (...) {
        // No page is the failure: the toast below says so.
    }
    // A dropped answer must not touch m_loadingMore: the reload that overtook it has reset the
    // flag, and a load of the newer generation may have set it again.
    if (!self || !self->isCurrent(generation, identity))
        co_return;
    self->m_loadingMore = false;
    self->m_loadMoreFailed = !page;
    if (page)
        self->takePage(*page, false);
    else
        self->m_ui.toast(kLoadMoreFailed);
    emit self->changed();
}

void BlockedUsersState::unblock(const QString &userId)
{
    if (m_unblocking.contains(userId))
        return;
    // The entry is looked up now and passed by value, because a reload may replace m_users while
    // the dialog is open.
    const auto it = std::find_if(m_users.cbegin(), m_users.cend(),
                                 [&userId](const MineBlockedUser &u) { return u.userId == userId; });
    if (it == m_users.cend())
        return;
    spawn(runUnblock(QPointer<BlockedUsersState>(this), *it,
                     m_container.read(mineAccountRepositoryProvider),
                     m_container.read(sessionIdentityProvider)),
          QStringLiteral("blocked_users.unblock"));
}

QCoro::Task<> BlockedUsersState::runUnblock(QPointer<BlockedUsersState> self, MineBlockedUser user,
                                            std::shared_ptr<MineAccountRepository> repository,
                                            SessionIdentity identity)
{
    QCoro::Task<bool> asking = self->m_ui.confirmUnblock(user);
    const bool confirmed = co_await std::move(asking);
    // Asked again after the dialog: the session may have changed, or a second dialog for the same
    // user may have been confirmed first.
    if (!self || !confirmed || self->m_container.read(sessionIdentityProvider) != identity ||
        self->m_unblocking.contains(user.userId))
        co_return;
    self->m_unblocking.insert(user.userId);
    emit self->changed();
    QString failure;
    try {
        QCoro::Task<> call = repository->unblockUser(user.userId, freshKey());
        co_await std::move(call);
    } catch (const ApiException &e) {
        failure = e.message().trimmed().isEmpty() ? kUnblockFailed : e.message();
    } catch (...) {
        // Anything else (a refused id, a lost reply) still gets a word.
        failure = kUnblockFailed;
    }
    // The generation is not tested, since the unblock counts for the list of any later reload too.
    if (!self)
        co_return;
    // Removed before the session is compared, so the mark goes away whatever the outcome.
    self->m_unblocking.remove(user.userId);
    if (self->m_container.read(sessionIdentityProvider) != identity) {
        emit self->changed();
        co_return;
    }
    // An empty text stands for success; both handlers above always leave a text that is not empty.
    if (failure.isEmpty()) {
        self->m_users.removeIf([&user](const MineBlockedUser &u) { return u.userId == user.userId; });
        // If the id stayed behind, takePage would skip this user as a duplicate should a later
        // page bring them again.
        self->m_ids.remove(user.userId);
    } else {
        self->m_ui.toast(failure);
    }
    emit self->changed();
}

} // namespace orvat
