/*
 * Reads a group's members a page at a time into one growing list that leaves out the owner. The
 * entry points funnel into read(), which resets or keeps the paging position, marks the list as
 * loading and spawns runRead() to fetch and merge one page. m_generation ties an answer to the
 * search that asked for it, and footer() is derived from the flags these two leave behind.
 */
#include "group_owner_selection_state.h"

#include "app/api/chat_group/chat_group_repository.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
#include "framework/state/provider_container.h"

#include <QPointer>

namespace orvat {

GroupOwnerSelectionState::GroupOwnerSelectionState(ProviderContainer &container, qint64 groupId,
                                                   QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_groupId(groupId)
    , m_identity(container.read(sessionIdentityProvider))
{}

// Clears the shared flag first, so a suspended runRead() stops when it resumes; the QPointer stays
// set until the QObject base is destroyed.
GroupOwnerSelectionState::~GroupOwnerSelectionState()
{
    *m_alive = false;
    m_debounce.cancel();
}

GroupOwnerSelectionState::Footer GroupOwnerSelectionState::footer() const
{
    // The order matters: a failed read leaves m_hasMore set, so failure is tested before it, or
    // the footer would offer more instead of a retry.
    if (m_loading)
        return Footer::loading;
    if (m_failed)
        return Footer::retry;
    if (m_hasMore)
        return Footer::loadMore;
    return m_members.isEmpty() ? Footer::noMatch : Footer::allShown;
}

QString GroupOwnerSelectionState::footerText() const
{
    switch (footer()) {
    case Footer::loading:
        return {};
    case Footer::retry:
        return QStringLiteral("加载失败，点击重试");
    case Footer::loadMore:
        return QStringLiteral("加载更多");
    case Footer::noMatch:
        return QStringLiteral("没有符合条件的成员");
    case Footer::allShown:
        return QStringLiteral("已展示全部成员");
    }
    return {};
}

void GroupOwnerSelectionState::start()
{
    read(Read::startOver);
}

void GroupOwnerSelectionState::restart()
{
    m_debounce.cancel();
    read(Read::startOver);
}

void GroupOwnerSelectionState::setSearchText(const QString &text)
{
    m_searchText = text;
    // Each change cancels the wait before it: edits at 0, 100 and 200 ms give one read at about
    // 500 ms.
    m_debounce.cancel();
    QPointer<GroupOwnerSelectionState> self(this);
    m_debounce = m_container.read(clockProvider)->singleShot(kSearchDebounce, [self] {
        if (self)
            self->read(Read::startOver);
    });
}

void GroupOwnerSelectionState::loadMore()
{
    read(Read::next);
}

bool GroupOwnerSelectionState::canChoose() const
{
    return m_container.read(sessionIdentityProvider) == m_identity;
}

void GroupOwnerSelectionState::read(Read kind)
{
    // Pages of one generation are read one after another, so they append in order. After a failed
    // first page m_hasMore is still true and the cursor empty, so loadMore() asks for the first
    // page again.
    if (kind == Read::next && (m_loading || !m_hasMore))
        return;
    if (kind == Read::startOver) {
        ++m_generation;
        m_members.clear();
        m_usedCursors.clear();
        m_nextCursor.reset();
        m_hasMore = true;
    }
    m_loading = true;
    m_failed = false;
    emit changed();
    const std::optional<QString> cursor = kind == Read::startOver ? std::nullopt : m_nextCursor;
    spawn(runRead(QPointer<GroupOwnerSelectionState>(this), m_alive, m_generation, cursor,
                  m_searchText.trimmed()),
          QStringLiteral("group_owner_selection.read"));
}

QCoro::Task<> GroupOwnerSelectionState::runRead(QPointer<GroupOwnerSelectionState> self,
                                                Alive alive, quint64 generation,
                                                std::optional<QString> cursor, QString keyword)
{
    auto repository = self->m_container.read(chatGroupRepositoryProvider);
    ChatGroupMembersQuery query;
    query.cursor = std::move(cursor);
    if (!keyword.isEmpty())
        query.keyword = keyword;
    std::optional<CursorPage<ChatGroupMember>> page;
    try {
        page = co_await repository->fetchMembers(self->m_groupId, std::move(query));
    } catch (...) {
        // No page is the failure: the list marks it failed below.
    }
    // A stale answer must leave the flags alone: they now describe the newer read.
    if (!*alive || !self || generation != self->m_generation)
        co_return;
    if (page && self->m_container.read(sessionIdentityProvider) == self->m_identity) {
        QSet<qint64> listed;
        for (const ChatGroupMember &member : std::as_const(self->m_members))
            listed.insert(member.userId);
        for (const ChatGroupMember &member : page->items) {
            if (member.role == QLatin1String("owner") || listed.contains(member.userId))
                continue;
            listed.insert(member.userId);
            self->m_members.append(member);
        }
        const QString next = page->nextCursor.value_or(QString()).trimmed();
        self->m_nextCursor = next.isEmpty() ? std::nullopt : std::optional<QString>(next);
        // Say page one returns cursor "a", which is recorded; if the page read with "a" returns
        // "a" again, m_hasMore turns false instead of looping.
        self->m_hasMore = page->hasMore && !next.isEmpty() && !self->m_usedCursors.contains(next);
        if (self->m_hasMore)
            self->m_usedCursors.insert(next);
    } else if (!page) {
        self->m_failed = true;
    }
    // Also reached when the session changed: nothing is listed or marked failed, but loading still
    // ends.
    self->m_loading = false;
    emit self->changed();
}

} // namespace orvat
