/*
 * Pages through the moderation cases of a community, one status tab at a time. selectTab, reload
 * and loadMore all end in runLoad, which numbers each request and applies its reply only if the
 * object lives, the identity is still the one captured at opening and no later request has
 * started. A first page replaces the list, while a further page is merged into it by case id.
 * changed() is emitted when a load starts, when its reply has been applied and when the identity
 * changes.
 */
#include "community_report_tasks_state.h"

#include "app/api/community/community_moderation_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/session/session_store.h"

#include <exception>
#include <memory>

namespace orvat {

// The order matters: m_tab is an index into this list and starts at 0, the pending tab. The list
// is built on the first call and shared by all instances.
const QList<ReportTaskTab> &CommunityReportTasksState::tabs()
{
    static const QList<ReportTaskTab> list{
        {QStringLiteral("待处理"), QStringLiteral("pending")},
        {QStringLiteral("平台处理中"), QStringLiteral("platform_pending")},
        {QStringLiteral("已完成"), QStringLiteral("completed")},
    };
    return list;
}

CommunityReportTasksState::CommunityReportTasksState(ProviderContainer &container,
                                                     qint64 communityId, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_communityId(communityId)
    , m_opened(container.read(sessionIdentityProvider))
{
    m_listeners.push_back(m_container.listen(
        sessionIdentityProvider,
        [this](const SessionIdentity *, const SessionIdentity &) { emit changed(); }));
    reload();
}

CommunityReportTasksState::~CommunityReportTasksState() = default;

SessionIdentity CommunityReportTasksState::identity() const
{
    return m_container.read(sessionIdentityProvider);
}

bool CommunityReportTasksState::sessionChanged() const
{
    return identity() != m_opened;
}

void CommunityReportTasksState::selectTab(int index)
{
    // Indexes such as -1 or 3 are refused because runLoad reads the tab with at(), which needs a
    // valid index. Choosing the current tab again does not reload it.
    if (index < 0 || index >= tabs().size() || index == m_tab)
        return;
    m_tab = index;
    reload();
}

QCoro::Task<> CommunityReportTasksState::reload()
{
    return runLoad(this, false);
}

QCoro::Task<> CommunityReportTasksState::loadMore()
{
    return runLoad(this, true);
}

QCoro::Task<> CommunityReportTasksState::runLoad(QPointer<CommunityReportTasksState> self,
                                                 bool more)
{
    // Blocks a second request for the same cursor when scrolling asks twice. It also matters while
    // a first page is loading, since m_nextCursor can then still belong to the list shown before.
    // A reload skips this check and overtakes instead.
    if (more && (self->m_loading || !self->m_hasMore))
        co_return;
    // Raised only after the check above, so an ignored loadMore does not make the load in flight
    // outdated.
    const quint64 request = ++self->m_request;
    self->m_loading = true;
    self->m_error.reset();
    // Cleared before changed() is emitted, so cases of the previous tab do not appear under the
    // new one.
    if (!more)
        self->m_cases.clear();
    emit self->changed();

    std::optional<QString> cursor;
    if (more && self->m_nextCursor)
        cursor = self->m_nextCursor->trimmed();
    const SessionIdentity noted = self->m_opened;
    const std::shared_ptr<CommunityModerationRepository> repository =
        self->m_container.read(communityModerationRepositoryProvider);
    std::optional<CursorPage<ModerationCase>> page;
    std::exception_ptr failure;
    try {
        page = co_await repository->tasks(self->m_communityId,
                                          tabs().at(self->m_tab).status, cursor);
    } catch (...) {
        failure = std::current_exception();
    }
    // An overtaken load returns without touching m_loading, which by now belongs to the newer
    // request.
    if (!self || self->identity() != noted || self->m_request != request)
        co_return;

    if (page) {
        if (!more) {
            self->m_cases = page->items;
        } else {
            // One entry per case: a later copy takes the earlier one's place.
            for (const ModerationCase &item : page->items) {
                // With cases 1, 2, 3 shown and a page of 3 and 4, case 3 is updated in place and 4
                // is appended, giving 1, 2, 3, 4. This happens when cases shift between pages
                // while the user scrolls.
                bool replaced = false;
                for (ModerationCase &shown : self->m_cases) {
                    if (shown.id == item.id) {
                        shown = item;
                        replaced = true;
                        break;
                    }
                }
                if (!replaced)
                    self->m_cases.append(item);
            }
        }
        self->m_nextCursor = page->nextCursor;
        self->m_hasMore = page->hasMore;
    } else {
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &error) {
            // An error without a status compares unequal to both codes. It then keeps the cases,
            // and the cursor too, so a failed loadMore can be repeated from the same place.
            const std::optional<int> status = error.statusCode();
            if (status == 403 || status == 404) {
                // Access is gone: nothing of what was shown may stay.
                self->m_cases.clear();
                self->m_hasMore = false;
                self->m_nextCursor.reset();
            }
            self->m_error = error.message();
        } catch (...) {
            self->m_error = QStringLiteral("待办加载失败，请重试");
        }
    }
    self->m_loading = false;
    emit self->changed();
}

} // namespace orvat
