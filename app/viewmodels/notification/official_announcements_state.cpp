/*
 * Builds the announcement list from a first page handed to setFirstPage() and the pages loadMore()
 * fetches after it. loadMore() notes the session key and the list's generation before it starts
 * runLoadMore(), which compares both again once the answer is in and drops an answer that no
 * longer belongs. setFirstPage() has to come first, since the cursor that loadMore() needs is
 * taken from a page.
 */
#include "official_announcements_state.h"

#include <QSet>

namespace orvat {

namespace {

QCoro::Task<> nothing()
{
    co_return;
}

// A blank cursor counts as none: " abc " gives "abc", while "  " gives nullopt and so makes
// hasMore() false even if the page claims more.
std::optional<QString> trimmedCursor(const std::optional<QString> &cursor)
{
    if (!cursor)
        return std::nullopt;
    const QString trimmed = cursor->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

QCoro::Task<AnnouncementPage> loadOfficialAnnouncements(Ref ref)
{
    const std::shared_ptr<NotificationRepository> repository =
        ref.watch(notificationRepositoryProvider);
    auto fetching = repository->fetchAnnouncements();
    co_return co_await std::move(fetching);
}

AnnouncementListState::AnnouncementListState(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{}

void AnnouncementListState::setFirstPage(const AnnouncementPage &page)
{
    // Setting an equal page again keeps the pages appended so far and lets a running load land.
    if (m_firstPage == page)
        return;
    m_firstPage = page;
    ++m_generation;
    m_items.clear();
    QSet<qint64> seen;
    for (const AnnouncementSummary &item : page.items) {
        if (!seen.contains(item.id)) {
            seen.insert(item.id);
            m_items.append(item);
        }
    }
    m_nextCursor = trimmedCursor(page.nextCursor);
    m_hasMore = page.hasMore;
    // A load still running for the old generation returns before it clears this flag, so it is
    // cleared here.
    m_loadingMore = false;
    emit changed();
}

bool AnnouncementListState::hasMore() const
{
    return m_hasMore && m_nextCursor.has_value();
}

QCoro::Task<> AnnouncementListState::loadMore()
{
    if (m_loadingMore || !hasMore())
        return nothing();
    // Set before the signal and the request, so a second call made meanwhile returns at once.
    m_loadingMore = true;
    emit changed();
    return runLoadMore(this, m_container.read(notificationRepositoryProvider), *m_nextCursor,
                       m_container.read(messageCenterSessionKeyProvider), m_generation);
}

bool AnnouncementListState::isCurrent(const MessageCenterSessionKey &key, quint64 generation) const
{
    return generation == m_generation && m_container.read(messageCenterSessionKeyProvider) == key;
}

QCoro::Task<> AnnouncementListState::runLoadMore(QPointer<AnnouncementListState> self,
                                                 std::shared_ptr<NotificationRepository> repository,
                                                 QString cursor, MessageCenterSessionKey key,
                                                 quint64 generation)
{
    std::optional<AnnouncementPage> page;
    bool failed = false;
    try {
        auto fetching = repository->fetchAnnouncements(cursor);
        page = co_await std::move(fetching);
    } catch (...) {
        failed = true;
    }
    // The list may have been destroyed during the await, so the pointer is tested before any
    // member is touched.
    if (!self || !self->isCurrent(key, generation))
        co_return;
    self->m_loadingMore = false;
    if (failed || !page) {
        emit self->changed();
        emit self->loadMoreFailed(QStringLiteral("加载失败，请稍后重试"));
        co_return;
    }
    // Also catches repeats within the new page: 1, 2, 3 followed by 3, 4, 4 gives 1, 2, 3, 4.
    QSet<qint64> shown;
    for (const AnnouncementSummary &item : self->m_items)
        shown.insert(item.id);
    for (const AnnouncementSummary &item : page->items) {
        if (!shown.contains(item.id)) {
            shown.insert(item.id);
            self->m_items.append(item);
        }
    }
    self->m_nextCursor = trimmedCursor(page->nextCursor);
    // A page that names its own cursor again would repeat itself for ever.
    self->m_hasMore = page->hasMore && self->m_nextCursor != cursor;
    emit self->changed();
}

} // namespace orvat
