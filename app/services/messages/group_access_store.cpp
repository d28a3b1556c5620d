/*
 * Keeps a map from trimmed IM group id to the end of the account's access to that group. Entries
 * come in through end(), from IM events or membership checks, and leave through confirm() or a
 * rebuild. These steps raise m_generation, by which a membership listing under way notices that it
 * is out of date. reconcile() asks again about visible groups marked as ended, while
 * synchronizeMemberships() looks for known groups missing from the full listing; both give up when
 * the session or the store changes during a wait.
 */
#include "group_access_store.h"

#include "app/api/chat_group/chat_group_repository.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"

namespace orvat {

namespace {

constexpr int kMembershipPageSize = 100;
constexpr int kMaxMembershipPages = 100;

bool isActive(const QString &status)
{
    return status == QStringLiteral("active");
}

QCoro::Task<> nothingToDo()
{
    co_return;
}

// Takes the cache and the key by value, because it is spawned and may still run after end() has
// returned.
QCoro::Task<> revokeQuietly(std::shared_ptr<PrimaryPageCache> cache, QString viewKey)
{
    try {
        co_await cache->revokeReadGate(viewKey);
    } catch (...) {
        // The gate only hides a copy; the conversation list hides the group anyway.
    }
}

} // namespace

QHash<QString, GroupAccessEndRef> GroupAccessStore::build()
{
    ref().watch(sessionIdentityProvider);
    // A rebuild empties the map, so a listing begun before it must not add its findings to the new
    // one.
    ++m_generation;
    m_events.cancel();
    // Subscribes again whenever the app gets a new IM client.
    ref().listen(
        imChatClientProvider,
        [this](const std::shared_ptr<ImChatClient> *, const std::shared_ptr<ImChatClient> &client) {
            // Runs at once for the present client and again for a new one; without a client the
            // subscription is left empty.
            m_events =
                client ? client->events().listen(
                             [this](const ImEvent &event) {
                                 if (const auto *ended = std::get_if<ImGroupAccessEnded>(&event))
                                     end(ended->groupId, ended->dissolved);
                             },
                             [](std::exception_ptr) {})
                       : StreamSubscription();
        },
        Fire::Immediately);
    ref().onDispose([this] { m_events.cancel(); });
    return {};
}

void GroupAccessStore::end(const QString &imGroupId, bool dissolved)
{
    const QString id = imGroupId.trimmed();
    if (id.isEmpty())
        return;
    ++m_generation;
    const std::shared_ptr<PrimaryPageCache> display = ref().read(primaryPageCacheProvider);
    if (display && display->isActive()) {
        const Logger logger = ref().read(loggerProvider);
        // Both cleanups are spawned, so the new state below is set without waiting for them and
        // whether or not they succeed.
        spawn(revokeQuietly(display, QStringLiteral("group.history.") + id),
              QStringLiteral("group_access.revoke_history"), logger);
        if (const std::shared_ptr<ChatReadCache> cache = ref().read(chatReadCacheProvider))
            spawn(cache->clear(ImConversationKey{ImConversationKind::group, id}),
                  QStringLiteral("group_access.clear_messages"), logger);
    }
    // Dissolved sticks: after an end with dissolved true, a later one with false for the same
    // group keeps it true.
    const auto previous = state().value(id);
    auto next = state();
    // A new object even when the flag is unchanged, so that confirm() can tell this end from an
    // earlier one by comparing pointers.
    next.insert(id, std::make_shared<const GroupAccessEnd>(
                        GroupAccessEnd{dissolved || (previous && previous->dissolved)}));
    setState(std::move(next));
}

bool GroupAccessStore::confirm(const ChatGroupDetail &detail, const GroupAccessEndRef &expected)
{
    const QString id = detail.providerGroupId.value_or(QString()).trimmed();
    // The caller passes the entry it saw before its request, null for none. If another end was
    // recorded since, the pointers differ and the older reply must not undo it.
    if (id.isEmpty() || state().value(id) != expected)
        return false;
    // The detail itself shows that access is over, so it is recorded as an end instead of a
    // confirmation.
    if (!isActive(detail.status) || !isActive(detail.membershipStatus)) {
        end(id, detail.status == QStringLiteral("dissolved"));
        return false;
    }
    if (!detail.canEnterChat)
        return false;
    if (expected && expected->dissolved)
        return false; // a dissolved group never comes back
    // Raised even when there is no entry to remove, so that a listing begun before this
    // confirmation cannot end the group afterwards.
    ++m_generation;
    if (expected) {
        auto next = state();
        next.remove(id);
        setState(std::move(next));
    }
    return true;
}

QCoro::Task<> GroupAccessStore::reconcile(QSet<QString> visibleGroupIds)
{
    // The coroutine works on a plain pointer to the store, so it gets the lifetime along and must
    // test it after a wait before touching the store.
    return reconcileEntries(this, lifetime(), std::move(visibleGroupIds));
}

QCoro::Task<> GroupAccessStore::reconcileEntries(GroupAccessStore *self, NotifierLifetime alive,
                                                 QSet<QString> visibleGroupIds)
{
    const SessionIdentity identity = self->ref().read(sessionIdentityProvider);
    const std::shared_ptr<ChatGroupRepository> repository =
        self->ref().read(chatGroupRepositoryProvider);
    // A copy, because confirm() replaces the state while the loop is still walking the entries.
    const QHash<QString, GroupAccessEndRef> entries = self->state();
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
        const QString id = entry.key();
        const GroupAccessEndRef observed = entry.value();
        if (!visibleGroupIds.contains(id) || observed->dissolved)
            continue;
        ChatGroupMineQuery query;
        query.limit = 1;
        query.providerGroupId = id;
        std::optional<CursorPage<ChatGroupSummary>> page;
        std::optional<ChatGroupDetail> detail;
        try {
            page = co_await repository->fetchMine(query);
        } catch (...) {
            // Unconfirmed: the group's end stays as observed until a later check.
        }
        // The lifetime is tested first, since reading the session goes through the store. A reply
        // for an earlier session must not change the entries of the present one.
        if (!alive || self->ref().read(sessionIdentityProvider) != identity)
            co_return;
        // Anything but exactly the group asked for leaves its end in place.
        if (!page || page->items.size() != 1 ||
            page->items.first().providerGroupId.value_or(QString()).trimmed() != id)
            continue;
        const qint64 groupId = page->items.first().id;
        try {
            detail = co_await repository->fetchDetail(groupId, id);
        } catch (...) {
            // Unconfirmed: the group's end stays as observed until a later check.
        }
        if (!alive || self->ref().read(sessionIdentityProvider) != identity)
            co_return;
        // Passes the entry seen at the start, so an end that arrived during the two requests wins
        // over this reply.
        if (detail && detail->id == groupId)
            self->confirm(*detail, observed);
    }
}

QCoro::Task<> GroupAccessStore::synchronizeMemberships(QSet<QString> knownGroupIds)
{
    if (knownGroupIds.isEmpty())
        return nothingToDo();
    // Calls made during a run share its result and their own ids are not added to it; a new run
    // starts once the last one is done.
    if (!m_synchronizing.isValid() || m_synchronizing.isDone())
        m_synchronizing = SharedTask<void>(synchronize(this, lifetime(), std::move(knownGroupIds)));
    return m_synchronizing.result();
}

QCoro::Task<> GroupAccessStore::synchronize(GroupAccessStore *self, NotifierLifetime alive,
                                            QSet<QString> knownGroupIds)
{
    const SessionIdentity identity = self->ref().read(sessionIdentityProvider);
    const QHash<QString, GroupAccessEndRef> atStart = self->state();
    const quint64 generation = self->m_generation;
    const std::shared_ptr<ChatGroupRepository> repository =
        self->ref().read(chatGroupRepositoryProvider);
    QSet<QString> listed;
    QSet<QString> seenCursors;
    ChatGroupMineQuery query;
    query.limit = kMembershipPageSize;
    for (int pages = 1;; ++pages) {
        std::optional<CursorPage<ChatGroupSummary>> page;
        try {
            page = co_await repository->fetchMine(query);
        } catch (...) {
            co_return; // best effort: the next run tries again
        }
        if (!alive || self->ref().read(sessionIdentityProvider) != identity)
            co_return;
        for (const ChatGroupSummary &summary : page->items) {
            const QString id = summary.providerGroupId.value_or(QString()).trimmed();
            // Groups that are listed but not active are left out, so a known one among them is
            // ended below like a missing one.
            if (!id.isEmpty() && isActive(summary.status) && isActive(summary.membershipStatus))
                listed.insert(id);
        }
        if (!page->hasMore)
            break;
        const QString next = page->nextCursor.value_or(QString()).trimmed();
        // The last page has already left the loop, so a list of exactly 100 pages is complete,
        // while a hundredth page that announces more ends the run without changes.
        if (next.isEmpty() || seenCursors.contains(next) || pages >= kMaxMembershipPages)
            co_return; // an incomplete list proves nothing
        seenCursors.insert(next);
        query.cursor = next;
    }
    // An end, a confirmation or a rebuild during the paging may be newer than the pages read, so
    // the whole run is dropped. This has to be tested before the loop, because end() raises the
    // generation itself.
    if (self->m_generation != generation)
        co_return;
    for (const QString &id : knownGroupIds) {
        // The state is read afresh for each id, so two known ids that differ in outer spaces end
        // the group once.
        const QString trimmed = id.trimmed();
        if (trimmed.isEmpty() || listed.contains(trimmed) || self->state().contains(trimmed) ||
            atStart.contains(trimmed))
            continue;
        // Absence from the list does not show that the group was dissolved, so a later confirm()
        // can still restore it.
        self->end(trimmed, false);
    }
}

} // namespace orvat
