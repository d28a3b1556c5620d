/*
 * Loads one moderation case and submits a decision on it, in static coroutines that hold the state
 * by QPointer because it can be destroyed while a reply is awaited. Both work under the identity
 * captured at construction and compare it with the current one before a reply is applied. Loads
 * also carry a number, so that a newer one wins over an older one. The path of a decision is
 * reason sheet, idempotency key, request, then either the updated case or an error toast, with
 * changed() emitted whenever the busy state flips.
 */
#include "community_report_task_state.h"

#include "app/api/client/request_ids.h"
#include "app/api/community/community_moderation_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/session/session_store.h"
#include "app/stores/post/community_providers.h"
#include "app/viewmodels/community_report_tasks/community_report_task_ui.h"
#include "app/viewmodels/discover/discover_view_model.h"

#include <exception>
#include <memory>

namespace orvat {

CommunityReportTaskState::CommunityReportTaskState(ProviderContainer &container,
                                                   CommunityReportTaskUi &ui, qint64 communityId,
                                                   qint64 caseId, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_ui(ui)
    , m_communityId(communityId)
    , m_caseId(caseId)
    , m_opened(container.read(sessionIdentityProvider))
{
    // The listener stores nothing: sessionChanged() compares the identities on demand, so a
    // repaint is enough to make the page notice another session.
    m_listeners.push_back(m_container.listen(
        sessionIdentityProvider,
        [this](const SessionIdentity *, const SessionIdentity &) { emit changed(); }));
    // m_opened must be set before this, since runLoad takes its identity from it. A QCoro task
    // starts at once and keeps running when its handle is dropped, so the load proceeds without
    // being awaited.
    reload();
}

CommunityReportTaskState::~CommunityReportTaskState() = default;

SessionIdentity CommunityReportTaskState::identity() const
{
    return m_container.read(sessionIdentityProvider);
}

bool CommunityReportTaskState::sessionChanged() const
{
    return identity() != m_opened;
}

bool CommunityReportTaskState::stillCurrent(const QPointer<CommunityReportTaskState> &self,
                                            const SessionIdentity &noted)
{
    return self && self->identity() == noted;
}

// The number is raised before the load begins, which makes any load in flight outdated. With loads
// 1 and 2 running, the reply to 1 finds m_request at 2 and is dropped.
QCoro::Task<> CommunityReportTaskState::reload()
{
    return runLoad(this, ++m_request);
}

QCoro::Task<> CommunityReportTaskState::runLoad(QPointer<CommunityReportTaskState> self,
                                                quint64 request)
{
    // m_case is left alone here, so the earlier case stays on show during a reload and goes away
    // only if the reload fails.
    self->m_loading = true;
    self->m_error.reset();
    emit self->changed();
    const SessionIdentity noted = self->m_opened;
    const std::shared_ptr<CommunityModerationRepository> repository =
        self->m_container.read(communityModerationRepositoryProvider);
    std::optional<ModerationCase> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await repository->task(self->m_communityId, self->m_caseId);
    } catch (...) {
        failure = std::current_exception();
    }
    // stillCurrent tests the pointer first, which is what allows m_request to be read after it. An
    // overtaken load leaves m_loading set, because the newer load still needs it.
    if (!stillCurrent(self, noted) || self->m_request != request)
        co_return;
    if (loaded) {
        self->m_case = std::move(loaded);
    } else {
        self->m_case.reset();
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &error) {
            self->m_error = error.message();
        } catch (...) {
            self->m_error = QStringLiteral("详情加载失败，请重试");
        }
    }
    self->m_loading = false;
    emit self->changed();
}

QCoro::Task<> CommunityReportTaskState::submit(QString action)
{
    return runSubmit(this, std::move(action));
}

QCoro::Task<> CommunityReportTaskState::runSubmit(QPointer<CommunityReportTaskState> self,
                                                  QString action)
{
    // Nothing suspends between this check and setting m_submitting, so a second call made while
    // the reason sheet is open ends here.
    if (self->m_submitting || !self->m_case || !self->m_case->canSubmit())
        co_return;
    const SessionIdentity noted = self->m_opened;
    self->m_submitting = true;
    emit self->changed();

    QCoro::Task<std::optional<CommunityModerationReason>> asking =
        self->m_ui.askReason(action == u"hide");
    const std::optional<CommunityModerationReason> reason = co_await std::move(asking);
    if (!self)
        co_return;
    // Dismissing the sheet and a session change both end the attempt before a key is made or
    // anything is sent, and free the state for another try.
    if (!reason || !stillCurrent(self, noted)) {
        self->m_submitting = false;
        emit self->changed();
        co_return;
    }

    // The key covers the whole decision: "hide" with code "c" and note "n" gives "hide|c|n". A
    // missing note and an empty one both give "hide|c|" and so share a key.
    const QString textKey = action + QLatin1Char('|') + reason->code + QLatin1Char('|') +
                            reason->note.value_or(QString());
    // An empty value means that this decision has no open attempt. The new key is stored before
    // the request goes out, so it is still there if the reply is lost.
    QString key = self->m_pendingKeys.value(textKey);
    if (key.isEmpty()) {
        key = RequestIds::next();
        self->m_pendingKeys.insert(textKey, key);
    }

    const std::shared_ptr<CommunityModerationRepository> repository =
        self->m_container.read(communityModerationRepositoryProvider);
    std::optional<ModerationCase> updated;
    std::exception_ptr failure;
    try {
        updated = co_await repository->submit(self->m_communityId, self->m_caseId, action, key,
                                              reason->code, reason->note);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!stillCurrent(self, noted))
        co_return;

    if (updated) {
        // Only success forgets the key; the same decision made again later counts as a new one and
        // gets its own.
        self->m_pendingKeys.remove(textKey);
        self->m_case = std::move(updated);
        self->m_submitting = false;
        // The decision can change what these providers show, so they are invalidated before the
        // page is told.
        self->m_container.invalidate(communityPostsProvider(self->m_communityId));
        self->m_container.invalidate(communityDetailProvider(self->m_communityId));
        self->m_container.invalidate(discoverViewModelProvider);
        emit self->changed();
        self->m_ui.toast(QStringLiteral("已提交平台审核"), ReportTaskToast::success);
        co_return;
    }
    // The key stays in m_pendingKeys on this path, so a retry with the same action, code and note
    // repeats the same request. Changing the reason or the note starts a new key.
    QString message;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        message = error.message();
    } catch (...) {
        message = QStringLiteral("提交结果未确认，请刷新查看后重试");
    }
    self->m_submitting = false;
    emit self->changed();
    self->m_ui.toast(message, ReportTaskToast::error);
}

} // namespace orvat
