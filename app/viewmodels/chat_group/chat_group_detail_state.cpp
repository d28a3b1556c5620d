/*
 * Keeps one group's detail, decides whether its chat can be entered, and runs the reads and
 * membership changes behind the page. A load started by reload() ends in deliver(), which may
 * schedule two timed checks; what a check reads goes to m_latestDetail and is shown ahead of the
 * loaded detail. Late answers are recognised by two counters, m_loadGeneration for loads and
 * m_checkGeneration for checks. The coroutines are static and carry a QPointer and the shared
 * alive flag, so they can tell after an await whether the object still exists. Construction loads
 * nothing: the first load needs a call to reload() or a revision change.
 */
#include "chat_group_detail_state.h"

#include "app/api/chat_group/chat_group_repository.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/chat_group/chat_group_membership_refresh.h"
#include "app/services/im/conversations/im_conversations_controller.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "app/stores/shell/primary_tab_refresh.h"
#include "framework/async/spawn.h"

namespace orvat {

namespace {

constexpr int kGroupsTab = 2;

bool nonBlank(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

// Adds the group's own counter to the one for all groups, so a step in either shows: 2 and 3 give
// 5, and a further all-groups step gives 6. A missing counter counts as 0.
qint64 revisionOf(const ChatGroupChangeCounters &counters, qint64 groupId)
{
    return counters.value(groupId, 0) +
           counters.value(ChatGroupMembershipRefreshCoordinator::kAllGroups, 0);
}

// A non-object, a missing key or a non-string value gives an empty string instead of an exception;
// runMembership() calls this outside its try block.
QString textOf(const Json &result, const char *key)
{
    if (!result.is_object())
        return {};
    const auto it = result.find(key);
    return it != result.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                 : QString();
}

} // namespace

ChatGroupDetailState::ChatGroupDetailState(ProviderContainer &container, qint64 groupId,
                                           QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_groupId(groupId)
    , m_identity(container.read(sessionIdentityProvider))
{
    // The starting revision is taken before listening, so only later changes cause a reload.
    m_revision = revisionOf(container.read(chatGroupMembershipRefreshProvider), groupId);
    m_listeners.push_back(m_container.listen(
        chatGroupMembershipRefreshProvider, [this](const ChatGroupChangeCounters &counters) {
            const qint64 revision = revisionOf(counters, m_groupId);
            // The counters cover other groups too; an equal sum means this group was not affected.
            if (revision == m_revision)
                return;
            m_revision = revision;
            reload();
        }));
    // An override changes only the notice, which noticeText() reads afresh, so a repaint is enough
    // and no load is needed.
    m_listeners.push_back(m_container.listen(chatGroupNoticeOverridesProvider,
                                             [this](const QHash<qint64, QString> &) { touch(); }));
}

// The flag is cleared first because a QPointer turns null only in the QObject destructor, after
// this body and the members are gone. Timer callbacks and suspended coroutines that hold the flag
// see the end at once.
ChatGroupDetailState::~ChatGroupDetailState()
{
    *m_alive = false;
    cancelScheduledChecks();
}

bool ChatGroupDetailState::hasChatAccess(const ChatGroupDetail &detail)
{
    return detail.isActive() && detail.isJoined() && detail.canEnterChat &&
           nonBlank(detail.providerGroupId);
}

bool ChatGroupDetailState::canCheckChat(const ChatGroupDetail &detail)
{
    return detail.isActive() && detail.isJoined() && !hasChatAccess(detail);
}

QString ChatGroupDetailState::statusLabel(const QString &status)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("active"), QStringLiteral("正常")},
        {QStringLiteral("pending"), QStringLiteral("待审核")},
        {QStringLiteral("left"), QStringLiteral("已退出")},
        {QStringLiteral("removed"), QStringLiteral("已移出")},
        {QStringLiteral("disabled"), QStringLiteral("已停用")},
        {QStringLiteral("none"), QStringLiteral("未加入")},
    };
    // A status without a label is shown as it came.
    return labels.value(status, status);
}

QString ChatGroupDetailState::roleLabel(const QString &role)
{
    if (role == QStringLiteral("owner"))
        return QStringLiteral("群主");
    if (role == QStringLiteral("admin"))
        return QStringLiteral("群管");
    if (role == QStringLiteral("member"))
        return QStringLiteral("成员");
    return QStringLiteral("未加入");
}

// For an active member a blank IM id outweighs the sync status, so "synced" without an id still
// reads as not ready. Pending and failed keep their own labels, which say more.
QString ChatGroupDetailState::syncLabel(const ChatGroupDetail &detail)
{
    const QString &sync = detail.syncStatus;
    if (detail.isActive() && detail.isJoined() && !nonBlank(detail.providerGroupId) &&
        sync != QStringLiteral("pending") && sync != QStringLiteral("failed"))
        return QStringLiteral("聊天绑定未就绪");
    if (sync == QStringLiteral("synced"))
        return QStringLiteral("已同步");
    if (sync == QStringLiteral("pending"))
        return QStringLiteral("同步中");
    if (sync == QStringLiteral("failed"))
        return QStringLiteral("同步失败");
    return QStringLiteral("状态未知");
}

QString ChatGroupDetailState::policyLabel(const QString &policy)
{
    if (policy == QStringLiteral("open"))
        return QStringLiteral("开放加入");
    if (policy == QStringLiteral("approval"))
        return QStringLiteral("申请审核");
    return policy;
}

// The error is tested first, so a failed reload covers a detail that was already shown. The detail
// is kept, and comes back into view when the next reload() clears the error.
ChatGroupDetailState::Screen ChatGroupDetailState::screen() const
{
    if (m_loadError)
        return Screen::failed;
    if (!m_lastProviderDetail)
        return Screen::loading;
    return Screen::shown;
}

// The reference points into this object and its content changes with the next delivery or check,
// so a coroutine must work on a copy across an await, as leave() arranges by passing the detail by
// value.
const std::optional<ChatGroupDetail> &ChatGroupDetailState::shownDetail() const
{
    return m_latestDetail ? m_latestDetail : m_lastProviderDetail;
}

qint64 ChatGroupDetailState::revision() const
{
    return m_revision;
}

QString ChatGroupDetailState::noticeText() const
{
    const auto &overrides = m_container.read(chatGroupNoticeOverridesProvider);
    QString text;
    // The test is for presence, not for text: a blank override hides the pinned notice and leads
    // to the placeholder.
    if (overrides.contains(m_groupId))
        text = overrides.value(m_groupId);
    else if (shownDetail())
        text = shownDetail()->pinnedNotice;
    return text.trimmed().isEmpty() ? QStringLiteral("群主暂未发布公告") : text;
}

QString ChatGroupDetailState::problemText() const
{
    if (!m_checksDone || m_checking || !shownDetail())
        return {};
    // A failed read comes before the sync status, because the detail at hand may then be out of
    // date.
    if (m_chatCheckError)
        return *m_chatCheckError;
    const ChatGroupDetail &detail = *shownDetail();
    if (detail.syncStatus == QStringLiteral("failed"))
        return QStringLiteral("聊天同步失败，暂时无法进入聊天");
    if (!nonBlank(detail.providerGroupId)) {
        return detail.syncStatus == QStringLiteral("pending")
                   ? QStringLiteral("聊天同步尚未完成，请稍后重新检查")
                   : QStringLiteral("聊天绑定未就绪，请重新检查或反馈");
    }
    return QStringLiteral("聊天访问状态未确认，请重新检查或反馈");
}

bool ChatGroupDetailState::isCurrent() const
{
    return m_container.read(sessionIdentityProvider) == m_identity &&
           m_container.read(sessionStoreProvider).isAuthenticated() &&
           !m_container.read(sessionTerminationBarrierProvider);
}

// Compares with the identity read when the check began, whereas isCurrent() uses the one from
// construction. The generation also rules out checks that were cancelled while reading.
bool ChatGroupDetailState::checkIsCurrent(int generation, const SessionIdentity &identity) const
{
    return generation == m_checkGeneration &&
           m_container.read(sessionIdentityProvider) == identity &&
           m_container.read(sessionStoreProvider).isAuthenticated() &&
           !m_container.read(sessionTerminationBarrierProvider);
}

// Loading.

void ChatGroupDetailState::reload()
{
    // The load started last wins: if load 1 answers after load 2 has begun, it finds 2 here and
    // its answer is dropped.
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    // A failed load shows its error until a detail comes; a reload over a
    // shown detail keeps showing it meanwhile.
    if (m_loadError) {
        m_loadError.reset();
        touch();
    }
    spawn(runReload(this, m_alive, generation), QStringLiteral("chat_group_detail.load"));
}

QCoro::Task<> ChatGroupDetailState::runReload(QPointer<ChatGroupDetailState> self, Alive alive,
                                              quint64 generation)
{
    const std::shared_ptr<ChatGroupRepository> repository =
        self->m_container.read(chatGroupRepositoryProvider);
    const qint64 groupId = self->m_groupId;
    std::optional<ChatGroupDetail> detail;
    QString error;
    try {
        auto fetching = repository->fetchDetail(groupId, std::nullopt);
        detail = co_await std::move(fetching);
    } catch (const ApiException &e) {
        error = e.message();
    } catch (...) {
        error = QStringLiteral("社群详情暂时加载失败");
    }
    // An outdated load leaves m_loading and m_loadError alone, since they now belong to the newer
    // one.
    if (!*alive || !self || generation != self->m_loadGeneration)
        co_return;
    self->m_loading = false;
    if (detail) {
        self->m_loadError.reset();
        self->deliver(*detail);
    } else {
        self->m_loadError = error;
    }
    self->touch();
}

void ChatGroupDetailState::deliver(const ChatGroupDetail &detail)
{
    // Only the first detail can start the timed checks. A later one ends the phase, and the
    // m_checksDone set by that makes scheduleChecks() below return at once.
    if (m_lastProviderDetail)
        endCheckingPhase();
    m_lastProviderDetail = detail;
    // An earlier check's detail would otherwise go on hiding the one just loaded, as shownDetail()
    // prefers it.
    m_latestDetail.reset();
    scheduleChecks();
}

// Checks.

void ChatGroupDetailState::endCheckingPhase()
{
    // This also moves the generation on, so a check that is still reading can no longer store its
    // result.
    cancelScheduledChecks();
    m_checking = false;
    m_checksDone = true;
}

void ChatGroupDetailState::scheduleChecks()
{
    if (m_checksScheduled || m_checksDone || !shownDetail() || !canCheckChat(*shownDetail()))
        return;
    m_checksScheduled = true;
    m_checking = true;
    // Both timers count from now, not from each other: the checks fall due at 1200 and 2500 ms. If
    // the first read is still running at 2500 ms, the last check joins it in runCheck() instead of
    // sending a second request.
    const int generation = m_checkGeneration;
    const std::shared_ptr<Clock> clock = m_container.read(clockProvider);
    QPointer<ChatGroupDetailState> self(this);
    Alive alive = m_alive;
    m_firstTimer = clock->singleShot(kFirstCheck, [self, alive, generation] {
        if (*alive && self)
            spawn(runFirstCheck(self, alive, generation),
                  QStringLiteral("chat_group_detail.check"));
    });
    m_lastTimer = clock->singleShot(kLastCheck, [self, alive, generation] {
        if (*alive && self)
            spawn(runLastCheck(self, alive, generation), QStringLiteral("chat_group_detail.check"));
    });
}

// Cancelling the timers stops checks that have not begun; the new generation outdates one already
// reading. Whoever starts a read of their own afterwards must take m_checkGeneration after this
// call, or that read counts as outdated too.
void ChatGroupDetailState::cancelScheduledChecks()
{
    ++m_checkGeneration;
    m_firstTimer.cancel();
    m_lastTimer.cancel();
}

QCoro::Task<> ChatGroupDetailState::runFirstCheck(QPointer<ChatGroupDetailState> self, Alive alive,
                                                  int generation)
{
    auto checking = runCheck(self, alive, generation);
    co_await std::move(checking);
}

QCoro::Task<> ChatGroupDetailState::runLastCheck(QPointer<ChatGroupDetailState> self, Alive alive,
                                                 int generation)
{
    auto checking = runCheck(self, alive, generation);
    co_await std::move(checking);
    // When the read itself ended the phase, the generation has moved on and endCheckingPhase() has
    // already set both flags.
    if (!*alive || !self || generation != self->m_checkGeneration)
        co_return;
    self->m_checking = false;
    self->m_checksDone = true;
    self->touch();
}

QCoro::Task<std::optional<ChatGroupDetail>>
ChatGroupDetailState::runCheck(QPointer<ChatGroupDetailState> self, Alive alive, int generation)
{
    if (!*alive || !self)
        co_return std::nullopt;
    // Joining a running read comes before the generation test, so a caller with a newer generation
    // also gets its answer. A copy is awaited because the member may be replaced or destroyed
    // meanwhile.
    if (self->m_inFlightCheck.isValid() && !self->m_inFlightCheck.isDone()) {
        const Check running = self->m_inFlightCheck;
        co_return co_await running;
    }
    if (generation != self->m_checkGeneration)
        co_return std::nullopt;
    // The detail may have changed since the timers were set; a group that has gained access or
    // lost its member needs no read.
    if (!self->shownDetail() || !canCheckChat(*self->shownDetail()))
        co_return std::nullopt;
    const Check check(fetchLatestDetail(self, alive, generation));
    self->m_inFlightCheck = check;
    std::optional<ChatGroupDetail> result = co_await check;
    // Another caller may have put a newer check here by now, and that one must stay.
    if (*alive && self && self->m_inFlightCheck == check)
        self->m_inFlightCheck = Check();
    co_return result;
}

QCoro::Task<std::optional<ChatGroupDetail>>
ChatGroupDetailState::fetchLatestDetail(QPointer<ChatGroupDetailState> self, Alive alive,
                                        int generation)
{
    // Kept for comparison after the await, so that a detail read for one session is not stored
    // under another.
    const SessionIdentity identity = self->m_container.read(sessionIdentityProvider);
    if (!self->checkIsCurrent(generation, identity))
        co_return std::nullopt;
    const std::shared_ptr<ChatGroupRepository> repository =
        self->m_container.read(chatGroupRepositoryProvider);
    std::optional<ChatGroupDetail> detail;
    QString error;
    try {
        auto fetching = repository->fetchDetail(self->m_groupId, std::nullopt);
        detail = co_await std::move(fetching);
    } catch (const ApiException &e) {
        // Only connection and timeout errors are blamed on the network. Unlike in runReload(), the
        // exception's own message is not shown.
        const bool network =
            e.type() == ApiExceptionType::connection || e.type() == ApiExceptionType::timeout;
        error = network ? QStringLiteral("网络连接异常，请检查网络后重试")
                        : QStringLiteral("暂时无法确认聊天状态，请稍后重试");
    } catch (...) {
        error = QStringLiteral("暂时无法确认聊天状态，请稍后重试");
    }
    // An outdated answer is not stored or announced but is still returned, so callers must test
    // the session themselves before acting on it. An outdated failure returns empty and sets no
    // error.
    if (!*alive || !self || !self->checkIsCurrent(generation, identity))
        co_return detail;
    if (!detail) {
        // The detail shown so far stays. An empty result together with this error is how
        // openChat() recognises a failed read.
        self->m_chatCheckError = error;
        self->touch();
        co_return std::nullopt;
    }
    self->m_latestDetail = detail;
    self->m_chatCheckError.reset();
    // Access was gained or membership ended, so further checks are pointless. This outdates the
    // generation the caller still holds.
    if (!canCheckChat(*detail))
        self->endCheckingPhase();
    self->touch();
    co_return detail;
}

QCoro::Task<> ChatGroupDetailState::pullToRefresh()
{
    QPointer<ChatGroupDetailState> self(this);
    Alive alive = m_alive;
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    endCheckingPhase();
    touch();
    if (hasCheckInFlight()) {
        const Check running = m_inFlightCheck;
        co_await running;
    } else {
        auto fetching = fetchLatestDetail(self, alive, m_checkGeneration);
        co_await std::move(fetching);
    }
    // The read's outcome is not looked at: the panel lists are invalidated even after a failed
    // one, provided the session still holds.
    if (!*alive || !self || self->m_container.read(sessionIdentityProvider) != identity ||
        !self->isCurrent())
        co_return;
    emit self->panelListsInvalidated();
}

// A refusal changes nothing. After true, the caller has to clear m_busy itself, and m_checking if
// it passed true. The attempt takes the place of the automatic phase, hence m_checksDone; the old
// error goes so that it cannot be taken for this attempt's result.
bool ChatGroupDetailState::beginChatAttempt(bool checking)
{
    if (m_busy || m_checking || hasCheckInFlight())
        return false;
    cancelScheduledChecks();
    m_busy = true;
    m_checking = checking;
    m_checksDone = true;
    m_chatCheckError.reset();
    touch();
    return true;
}

QCoro::Task<> ChatGroupDetailState::checkAgain()
{
    if (!beginChatAttempt(true))
        co_return;
    QPointer<ChatGroupDetailState> self(this);
    Alive alive = m_alive;
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    // The generation is read after beginChatAttempt(), which has just moved it on.
    auto checking = runCheck(self, alive, m_checkGeneration);
    const std::optional<ChatGroupDetail> detail = co_await std::move(checking);
    if (!*alive || !self)
        co_return;
    // Without access nothing is toasted here; problemText() gives the reason once m_checking is
    // cleared below.
    if (detail && self->m_container.read(sessionIdentityProvider) == identity &&
        self->isCurrent() && hasChatAccess(*detail))
        self->requestChat(*detail);
    self->m_busy = false;
    self->m_checking = false;
    self->touch();
}

QCoro::Task<> ChatGroupDetailState::openChat()
{
    if (!beginChatAttempt(false))
        co_return;
    QPointer<ChatGroupDetailState> self(this);
    Alive alive = m_alive;
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    // Goes past runCheck(), which declines a group that already has chat access, the very case in
    // which entering succeeds.
    auto fetching = fetchLatestDetail(self, alive, m_checkGeneration);
    const std::optional<ChatGroupDetail> detail = co_await std::move(fetching);
    if (!*alive || !self)
        co_return;
    const bool current =
        self->m_container.read(sessionIdentityProvider) == identity && self->isCurrent();
    // The error tells a failed read from one that was dropped as outdated, which stays silent.
    // After a session change neither a toast nor a chat request is sent, yet the busy flag is
    // still cleared.
    if (current && !detail && self->m_chatCheckError)
        emit self->toast(*self->m_chatCheckError);
    else if (current && detail)
        self->requestChat(*detail);
    self->m_busy = false;
    self->touch();
}

void ChatGroupDetailState::requestChat(const ChatGroupDetail &detail)
{
    // The fresh detail may have lost the access the page was showing, so it is tested again before
    // any location is built.
    if (!hasChatAccess(detail) || !nonBlank(detail.providerGroupId)) {
        emit toast(QStringLiteral("聊天状态已变化，请重新检查"));
        return;
    }
    emit chatRequested(AppRoutes::groupConversationPath(detail.providerGroupId->trimmed(),
                                                        detail.id, detail.name));
}

// Membership.

QCoro::Task<> ChatGroupDetailState::join(std::optional<QString> applicationMessage)
{
    // This is no coroutine itself, so a refusal must return a task as well: with a null self
    // runMembership() ends at once and changes nothing.
    if (m_busy)
        return runMembership(nullptr, m_alive, true, std::nullopt, std::nullopt);
    return runMembership(this, m_alive, true, std::move(applicationMessage), std::nullopt);
}

// Lets a group without a loaded detail through; leave() tests for that itself. It also calls this
// method again, so the owner rule holds even if the page did not ask.
bool ChatGroupDetailState::mayLeave()
{
    if (shownDetail() && shownDetail()->viewerRole == QStringLiteral("owner")) {
        emit toast(QStringLiteral("群主不能退出自己创建的社群"));
        return false;
    }
    return true;
}

QCoro::Task<> ChatGroupDetailState::leave()
{
    if (m_busy || !shownDetail() || !mayLeave())
        return runMembership(nullptr, m_alive, false, std::nullopt, std::nullopt);
    return runMembership(this, m_alive, false, std::nullopt, shownDetail());
}

QCoro::Task<> ChatGroupDetailState::runMembership(QPointer<ChatGroupDetailState> self, Alive alive,
                                                  bool joining,
                                                  std::optional<QString> applicationMessage,
                                                  std::optional<ChatGroupDetail> leaving)
{
    if (!self)
        co_return;
    ProviderContainer &container = self->m_container;
    const qint64 groupId = self->m_groupId;
    self->m_busy = true;
    self->touch();
    std::optional<Json> result;
    std::optional<QString> failure;
    try {
        // A joined member leaves through the conversations controller, while withdrawing an
        // application that is not yet a membership goes straight to the repository.
        if (!joining && leaving && leaving->isJoined()) {
            auto leavingTask =
                container.read(imConversationsProvider.notifier()).leaveGroup(*leaving);
            result = co_await std::move(leavingTask);
        } else {
            const std::shared_ptr<ChatGroupRepository> repository =
                container.read(chatGroupRepositoryProvider);
            auto changing = repository->setMembership(groupId,
                                                      joining ? ChatGroupMembershipChange::join
                                                              : ChatGroupMembershipChange::leave,
                                                      joining ? applicationMessage : std::nullopt);
            result = co_await std::move(changing);
        }
    } catch (const ApiException &e) {
        failure = e.message();
    } catch (...) {
        failure = QStringLiteral("操作失败，请稍后重试");
    }
    // The change may have gone through although the page is gone; in that case neither the reload
    // nor the tab refresh below is started.
    if (!*alive || !self)
        co_return;
    if (failure) {
        emit self->toast(*failure);
    } else if (result) {
        // The shown detail is not patched here; the new membership arrives with this load.
        self->reload();
        container.read(primaryTabRefreshProvider.notifier()).requestRefresh(kGroupsTab);
        // A missing status reads as empty and so falls to the plain joined or left text.
        const QString status = textOf(*result, "membership_status");
        if (joining) {
            emit self->toast(status == QStringLiteral("pending") ? QStringLiteral("入群申请已提交")
                                                                 : QStringLiteral("已加入社群"));
        } else {
            emit self->toast(status == QStringLiteral("canceled") ? QStringLiteral("已撤回申请")
                                                                  : QStringLiteral("已退出社群"));
        }
    }
    // Cleared without waiting for the reload, so the old detail may still be showing when actions
    // are possible again.
    self->m_busy = false;
    self->touch();
}

} // namespace orvat
