/*
 * Pages through a group's members role by role, one page for each loadMore(). The position is
 * m_role, m_cursor and the cursors already used; role and cursor advance only after a good page,
 * so a call after a failure asks for the same page again. The read is a static coroutine that
 * tests the alive flag and its QPointer after the await, then the session, before it stores
 * anything.
 */
#include "chat_group_all_members.h"

#include "app/api/chat_group/chat_group_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/session/session_store.h"

namespace orvat {

namespace {

// Indexed by m_role, so the order is the order of the sheet and the length must match the 3 in
// hasMore().
const QString kRoles[] = {QStringLiteral("owner"), QStringLiteral("admin"),
                          QStringLiteral("member")};

} // namespace

ChatGroupAllMembers::ChatGroupAllMembers(ProviderContainer &container, qint64 groupId,
                                         QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_groupId(groupId)
    , m_identity(container.read(sessionIdentityProvider))
{}

// Clearing the shared flag tells a suspended read, which holds its own copy, to stop when it
// resumes.
ChatGroupAllMembers::~ChatGroupAllMembers()
{
    *m_alive = false;
}

bool ChatGroupAllMembers::isCurrent() const
{
    return m_container.read(sessionIdentityProvider) == m_identity &&
           !m_container.read(sessionTerminationBarrierProvider);
}

QCoro::Task<> ChatGroupAllMembers::loadMore()
{
    return runLoad(this, m_alive);
}

QCoro::Task<> ChatGroupAllMembers::runLoad(QPointer<ChatGroupAllMembers> self, Alive alive)
{
    if (!self || self->m_loading || !self->hasMore())
        co_return;
    if (!self->isCurrent()) {
        emit self->sessionEnded();
        co_return;
    }
    // Set before the await, so a second loadMore() returns at once.
    self->m_loading = true;
    self->m_error.reset();
    emit self->changed();

    ChatGroupMembersQuery query;
    query.role = kRoles[self->m_role];
    query.cursor = self->m_cursor;
    const std::shared_ptr<ChatGroupRepository> repository =
        self->m_container.read(chatGroupRepositoryProvider);
    std::optional<CursorPage<ChatGroupMember>> page;
    QString error = QStringLiteral("加载失败");
    try {
        auto reading = repository->fetchMembers(self->m_groupId, query);
        page = co_await std::move(reading);
    } catch (const ApiException &e) {
        error = e.message();
    } catch (...) {
        // Not a service answer: the general error text stands.
    }
    if (!*alive || !self)
        co_return;
    self->m_loading = false;
    if (!self->isCurrent()) {
        emit self->sessionEnded();
        co_return;
    }
    if (page) {
        const QString next = page->nextCursor.value_or(QString()).trimmed();
        // The cursor just read counts as used before the next one is judged: a page read with "a"
        // that names "a" again is refused.
        if (self->m_cursor)
            self->m_usedCursors.insert(*self->m_cursor);
        // A cursor that leads nowhere new would page this role forever.
        if (page->hasMore && (next.isEmpty() || self->m_usedCursors.contains(next))) {
            page.reset();
            error = QStringLiteral("Invalid member cursor");
        } else {
            self->m_cursor = page->hasMore ? std::optional<QString>(next) : std::nullopt;
        }
    }
    if (!page) {
        self->m_error = error;
        emit self->changed();
        co_return;
    }
    for (const ChatGroupMember &m : std::as_const(page->items)) {
        // Someone whose role changes between two reads can turn up under both roles; the first
        // entry is kept.
        if (self->m_listed.contains(m.userId))
            continue;
        self->m_listed.insert(m.userId);
        self->m_members.append(m);
    }
    // The next call starts the following role at its first page. m_listed is kept, as it spans all
    // roles.
    if (!page->hasMore) {
        ++self->m_role;
        self->m_cursor.reset();
        self->m_usedCursors.clear();
    }
    emit self->changed();
}

} // namespace orvat
