/*
 * Drives the system messages list: cursor paging, read marks and the opening of single notices,
 * with dialogs and navigation handed to the page through m_ui. Public calls pass `this` to static
 * coroutines as a QPointer, because the state can be destroyed while they wait. After an await
 * they check that pointer and, where it matters, the session key noted before the request and
 * m_generation, which load() raises so that an older answer is dropped. Marks made here gather in
 * m_locallyRead, lower the unread count at once and go to the shared summary with the count the
 * repository returned.
 */
#include "notification_center_state.h"

#include "app/api/companion/companion_providers.h"
#include "app/api/notification/notification_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/stores/messages/notification_destination.h"
#include "framework/async/spawn.h"

namespace orvat {

namespace {
const QString kTag = QStringLiteral("notification.center");
// runMarkAll() answers this error code by reloading the first page and marking once more with the
// cursor that page brings.
constexpr qint64 kStaleReadThroughCursor = 40001;

// Built outside the coroutines: GCC 12 cannot keep a braced list in a coroutine frame.
ReadStateChange readOne(qint64 id)
{
    ReadStateChange change;
    change.notificationIds.append(id);
    return change;
}

ReadStateChange readAllThrough(std::optional<QString> cursor)
{
    ReadStateChange change;
    change.all = true;
    change.readThroughCursor = std::move(cursor);
    return change;
}

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// Turns a task with a result into one without, so that reload() can spawn it; the page has already
// been applied by runLoad().
QCoro::Task<> discardPage(QCoro::Task<std::optional<NotificationPage>> pending)
{
    co_await std::move(pending);
}

// The notification is gone or not this account's to see.
bool isUnavailable(const ApiException &error)
{
    const auto status = error.statusCode();
    const auto code = error.code();
    return status == 403 || status == 404 || code == 40301 || code == 40401;
}
} // namespace

NotificationCenterState::NotificationCenterState(ProviderContainer &container,
                                                 NotificationCenterUi &ui, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_ui(ui)
    , m_key(container.read(messageCenterSessionKeyProvider))
{
    m_listeners.push_back(
        m_container.listen(messageCenterSessionKeyProvider,
                           [this](const MessageCenterSessionKey *,
                                  const MessageCenterSessionKey &) { sessionMoved(); }));
    // The switches decide which notices visibleItems() leaves out, so a change needs only a new
    // signal, not a load.
    m_listeners.push_back(m_container.listen(
        companionStatusProvider, [this](const AsyncValue<CompanionStatus> *,
                                        const AsyncValue<CompanionStatus> &) { emit changed(); }));
    reload();
}

NotificationCenterState::~NotificationCenterState() = default;

MessageCenterSessionKey NotificationCenterState::key() const
{
    return m_container.read(messageCenterSessionKeyProvider);
}

// Compares with the container's live key, not m_key, so work begun under the old session already
// counts as outdated before sessionMoved() has run.
bool NotificationCenterState::isCurrent(const MessageCenterSessionKey &noted) const
{
    return key() == noted;
}

std::shared_ptr<NotificationRepository> NotificationCenterState::repository() const
{
    return m_container.read(notificationRepositoryProvider);
}

std::optional<CompanionSwitches> NotificationCenterState::companionSwitches() const
{
    const AsyncValue<CompanionStatus> status = m_container.read(companionStatusProvider);
    if (const CompanionStatus *value = status.valueOrNull())
        return value->switches();
    return std::nullopt;
}

bool NotificationCenterState::isHidden(const NotificationItem &item) const
{
    return isHiddenCompanionNotification(item.type, item.eventType, companionSwitches());
}

void NotificationCenterState::sessionMoved()
{
    // A listener call with an unchanged key must not wipe the marks. The queued reload below has
    // `this` as its context object, so Qt drops it if the state is destroyed first.
    const MessageCenterSessionKey now = key();
    if (now == m_key)
        return;
    m_key = now;
    // Nothing read on the page belongs to the new session.
    m_locallyRead.clear();
    m_markingAll = false;
    emit changed();
    // After the session's providers settled: the repository is the new one's.
    QMetaObject::invokeMethod(
        this, [this] { reload(); }, Qt::QueuedConnection);
}

NotificationCenterState::Screen NotificationCenterState::screen() const
{
    // A failed load wins over a page kept from before, so the list gives way to the error until a
    // load succeeds. Emptiness is judged on the first page before companion notices are hidden.
    if (m_failed)
        return Screen::failed;
    if (!m_firstPage)
        return Screen::loading;
    return m_firstPage->items.isEmpty() ? Screen::empty : Screen::list;
}

QList<NotificationItem> NotificationCenterState::visibleItems() const
{
    // Filters into a copy; hidden notices stay in m_items and can reappear without a load when the
    // switches change.
    const std::optional<CompanionSwitches> switches = companionSwitches();
    QList<NotificationItem> shown;
    for (const NotificationItem &item : m_items) {
        if (!isHiddenCompanionNotification(item.type, item.eventType, switches))
            shown.append(item);
    }
    return shown;
}

bool NotificationCenterState::isShownRead(const NotificationItem &item) const
{
    return item.isRead || m_locallyRead.contains(item.id);
}

qint64 NotificationCenterState::effectiveUnreadCount() const
{
    if (!m_firstPage)
        return 0;
    // The count from the first page less the ids read here: 5 and 2 give 3, while 1 and 2 give 0
    // through the lower bound.
    return std::max<qint64>(0, m_firstPage->unreadCount - m_locallyRead.size());
}

bool NotificationCenterState::canMarkAll() const
{
    return m_firstPage && !m_failed && hasText(m_firstPage->readThroughCursor) &&
           effectiveUnreadCount() > 0 && !m_markingAll;
}

void NotificationCenterState::reload()
{
    spawn(discardPage(load()), kTag);
}

QCoro::Task<std::optional<NotificationPage>> NotificationCenterState::load()
{
    // The number is raised before the request starts, so a load still waiting is outdated from
    // here on, and a running loadMore() too. load() is no coroutine itself: these steps are done
    // when the call returns.
    ++m_generation;
    m_loading = true;
    return runLoad(this, repository(), m_generation);
}

QCoro::Task<std::optional<NotificationPage>>
NotificationCenterState::runLoad(QPointer<NotificationCenterState> self,
                                 std::shared_ptr<NotificationRepository> repo, quint64 generation)
{
    std::optional<NotificationPage> page;
    try {
        page = co_await repo->fetchNotifications(std::nullopt);
    } catch (...) {
        page.reset();
    }
    // An overtaken load changes nothing and hands back no page, so its caller cannot take an old
    // cursor for a fresh one.
    if (!self || self->m_generation != generation)
        co_return std::nullopt;
    self->m_loading = false;
    self->m_failed = !page;
    if (page) {
        self->m_firstPage = page;
        self->m_items = page->items;
        self->m_nextCursor = page->nextCursor;
        self->m_hasMore = page->hasMore;
        // A runLoadMore() overtaken by this load returns without lowering its flag, so it is
        // lowered here; otherwise the guard there would block further pages.
        self->m_loadingMore = false;
        self->m_opening.clear();
    }
    emit self->changed();
    co_return page;
}

QCoro::Task<> NotificationCenterState::refresh()
{
    return runRefresh(this);
}

QCoro::Task<> NotificationCenterState::runRefresh(QPointer<NotificationCenterState> self)
{
    if (!self)
        co_return;
    self->m_locallyRead.clear();
    emit self->changed();
    co_await self->load();
    if (!self)
        co_return;
    // Runs even when the load failed or was overtaken, since its result is not looked at.
    co_await self->m_container.read(messageCenterSummaryProvider.notifier()).refreshSilently();
}

void NotificationCenterState::reportRead(qint64 id, qint64 unreadCount)
{
    m_locallyRead.insert(id);
    m_container.read(messageCenterSummaryProvider.notifier())
        .updateSystemMessageUnreadCount(unreadCount);
}

QCoro::Task<> NotificationCenterState::markAllRead()
{
    return runMarkAll(this);
}

QCoro::Task<> NotificationCenterState::runMarkAll(QPointer<NotificationCenterState> self)
{
    if (!self || self->m_markingAll)
        co_return;
    const bool confirmed = co_await self->m_ui.confirmMarkAll();
    if (!self || !confirmed)
        co_return;
    // Key and cursor are read after the dialog closes, so a session change or reload that happened
    // while it was open is taken into account.
    const MessageCenterSessionKey noted = self->key();
    const std::optional<QString> cursor =
        self->m_firstPage ? self->m_firstPage->readThroughCursor : std::nullopt;
    if (!hasText(cursor)) {
        self->m_ui.toast(QStringLiteral("暂无可标记的系统消息"), false);
        co_return;
    }
    self->m_markingAll = true;
    emit self->changed();

    const std::shared_ptr<NotificationRepository> repo = self->repository();
    std::optional<ReadStateResult> result;
    // C++ allows no co_await inside a catch block, so the flag carries the case out to where the
    // reload can be awaited.
    bool stale = false;
    try {
        result = co_await repo->markNotificationsRead(readAllThrough(cursor));
    } catch (const ApiException &error) {
        stale = error.code() == kStaleReadThroughCursor;
    } catch (...) {
        // No result is the failure: the text below says so.
    }
    if (stale && self && self->isCurrent(noted)) {
        // Notices arrived since the page was loaded: show them, then mark
        // through the new newest one, once.
        const std::optional<NotificationPage> fresh = co_await self->load();
        // If the load failed or was overtaken, `result` stays empty and the failure toast follows.
        if (self && self->isCurrent(noted) && fresh) {
            if (!hasText(fresh->readThroughCursor)) {
                // A fresh page without a cursor leaves nothing to mark, which counts as success
                // with 0 marked.
                result = ReadStateResult{0, fresh->unreadCount};
            } else {
                try {
                    result = co_await repo->markNotificationsRead(
                        readAllThrough(fresh->readThroughCursor));
                } catch (...) {
                    // No result is the failure: the text below says so.
                }
            }
        }
    }
    if (!self)
        co_return;
    self->m_markingAll = false;
    if (!self->isCurrent(noted)) {
        emit self->changed();
        co_return;
    }
    if (!result) {
        emit self->changed();
        self->m_ui.toast(QStringLiteral("标记失败，请稍后重试"), true);
        co_return;
    }
    // The reload brings the read flags, so the local marks are dropped; kept, they would be
    // subtracted from the new count as well.
    self->m_locallyRead.clear();
    self->m_container.read(messageCenterSummaryProvider.notifier())
        .updateSystemMessageUnreadCount(result->unreadCount);
    self->reload();
    emit self->changed();
    self->m_ui.toast(QStringLiteral("已标记 %1 条通知").arg(result->markedCount), false);
}

QCoro::Task<> NotificationCenterState::loadMore()
{
    return runLoadMore(this);
}

QCoro::Task<> NotificationCenterState::runLoadMore(QPointer<NotificationCenterState> self)
{
    if (!self || self->m_loadingMore || !hasText(self->m_nextCursor) || !self->m_hasMore)
        co_return;
    const MessageCenterSessionKey noted = self->key();
    // Noted but not raised: loading more must not outdate a running reload, while a reload
    // outdates it.
    const quint64 generation = self->m_generation;
    const std::shared_ptr<NotificationRepository> repo = self->repository();
    self->m_loadingMore = true;
    emit self->changed();
    std::optional<NotificationPage> page;
    try {
        page = co_await repo->fetchNotifications(self->m_nextCursor);
    } catch (...) {
        // No page is the failure: the toast below says so.
    }
    // A reload since then replaced the list this page continued.
    if (!self || !self->isCurrent(noted) || self->m_generation != generation)
        co_return;
    self->m_loadingMore = false;
    // The cursor is left as it was, so the next call asks for the same page again.
    if (!page) {
        emit self->changed();
        self->m_ui.toast(QStringLiteral("加载失败，请稍后重试"), true);
        co_return;
    }
    // Ids already listed are skipped and the earlier entry stays: 9, 8, 7 followed by a page of 7,
    // 6 gives 9, 8, 7, 6. A read flag set by runOpen() on the listed entry thus survives.
    QSet<qint64> shown;
    for (const NotificationItem &item : std::as_const(self->m_items))
        shown.insert(item.id);
    for (const NotificationItem &item : std::as_const(page->items)) {
        if (!shown.contains(item.id)) {
            shown.insert(item.id);
            self->m_items.append(item);
        }
    }
    self->m_nextCursor = page->nextCursor;
    self->m_hasMore = page->hasMore;
    emit self->changed();
}

QCoro::Task<> NotificationCenterState::open(qint64 id)
{
    return runOpen(this, id);
}

QCoro::Task<> NotificationCenterState::runOpen(QPointer<NotificationCenterState> self, qint64 id)
{
    if (!self || self->m_opening.contains(id))
        co_return;
    const auto found = std::find_if(self->m_items.cbegin(), self->m_items.cend(),
                                    [id](const NotificationItem &item) { return item.id == id; });
    if (found == self->m_items.cend())
        co_return;
    // A copy, since m_items can be replaced during the await and the iterator would dangle.
    NotificationItem item = *found;
    const MessageCenterSessionKey noted = self->key();
    const quint64 generation = self->m_generation;
    self->m_opening.insert(id);
    emit self->changed();

    if (!self->isShownRead(item)) {
        const std::shared_ptr<NotificationRepository> repo = self->repository();
        std::optional<ReadStateResult> result;
        try {
            result = co_await repo->markNotificationsRead(readOne(id));
        } catch (...) {
            // No result is the failure: the toast below says so, and the notice still opens.
        }
        if (!self)
            co_return;
        if (!self->isCurrent(noted)) {
            self->m_opening.remove(id);
            co_return;
        }
        if (result) {
            item = item.copyWithRead();
            // After a reload the list belongs to a newer answer and is not patched; reportRead()
            // still records the id, so isShownRead() holds either way.
            if (self->m_generation == generation) {
                for (NotificationItem &shown : self->m_items) {
                    if (shown.id == id)
                        shown = item;
                }
            }
            self->reportRead(id, result->unreadCount);
            emit self->changed();
        } else {
            self->m_ui.toast(QStringLiteral("通知已读状态同步失败，请稍后重试"), true);
        }
    }
    if (const std::optional<QString> destination = resolveNotificationDestination(item))
        self->m_ui.navigate(*destination);
    else
        self->m_ui.showDetails(item);
    // Checked once more because the page call above may have ended the state or changed the
    // session.
    if (self && self->isCurrent(noted)) {
        self->m_opening.remove(id);
        emit self->changed();
    }
}

QCoro::Task<> NotificationCenterState::openInitial(qint64 id)
{
    return runOpenInitial(this, id);
}

QCoro::Task<> NotificationCenterState::runOpenInitial(QPointer<NotificationCenterState> self,
                                                      qint64 id)
{
    if (id <= 0)
        co_return;
    for (;;) {
        if (!self)
            co_return;
        // Read anew on each round, so a retry works with the key and repository of that moment.
        const MessageCenterSessionKey noted = self->key();
        const std::shared_ptr<NotificationRepository> repo = self->repository();
        std::optional<NotificationItem> item;
        bool unavailable = false;
        try {
            item = co_await repo->fetchNotification(id);
        } catch (const ApiException &error) {
            unavailable = isUnavailable(error);
        } catch (...) {
            // Not known to be gone: the user is asked below whether to try again.
        }
        if (!self || !self->isCurrent(noted))
            co_return;
        // Another notice, or one the companion switches hide, is as good as none.
        if (item && (item->id != id || self->isHidden(*item))) {
            item.reset();
            unavailable = true;
        }
        if (item) {
            if (!item->isRead) {
                std::optional<ReadStateResult> result;
                try {
                    result = co_await repo->markNotificationsRead(readOne(id));
                } catch (...) {
                    // No result is the failure: the toast below says so.
                }
                if (!self)
                    co_return;
                if (self->isCurrent(noted)) {
                    if (result) {
                        self->reportRead(id, result->unreadCount);
                        // The list may hold this notice as unread; unlike runOpen(), which patches
                        // the entry, this path loads the first page again.
                        self->reload();
                        emit self->changed();
                    } else {
                        self->m_ui.toast(QStringLiteral("通知已读状态同步失败，请稍后重试"), true);
                    }
                }
            }
            if (self->isCurrent(noted))
                self->m_ui.showDetails(*item);
            co_return;
        }
        if (unavailable) {
            co_await self->m_ui.showInitialUnavailable();
            co_return;
        }
        // Reached only for failures not known to be final; declining ends the loop, accepting
        // starts a new round.
        const bool retry = co_await self->m_ui.askInitialRetry();
        if (!retry || !self || !self->isCurrent(noted))
            co_return;
    }
}

} // namespace orvat
