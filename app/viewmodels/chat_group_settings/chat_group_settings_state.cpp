/*
 * Loads one group's settings, holds them for the page, runs its writes one at a time and decides
 * which screen is shown. A load fetches the detail first, then the preference, the nickname
 * setting and the members, and publishes them together only if it is still the newest load of the
 * same session. The coroutines are static and carry a QPointer and a shared alive flag, because
 * the object can be destroyed while they wait; both must be checked after each co_await before the
 * state is used. Listeners on the shared stores either queue a reload or call touch().
 * Construction loads nothing, so start() or reload() has to follow.
 */
#include "chat_group_settings_state.h"

#include "app/api/chat_group/chat_group_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/im/im_client_exception.h"
#include "app/services/chat_group/chat_group_membership_refresh.h"
#include "app/services/im/im_notification_preference_synchronizer.h"
#include "app/services/messages/group_access_store.h"
#include "app/stores/messages/chat_group_conversation_remarks.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "app/stores/messages/conversation_pins.h"
#include "app/stores/messages/group_member_nickname_preference.h"
#include "app/stores/shell/primary_tab_refresh.h"
#include "framework/async/spawn.h"

#include <QHash>
#include <QMetaObject>
#include <cxxabi.h>
#include <typeinfo>

namespace orvat {

namespace {

// The key of the tab whose refresh counter this state follows; other tabs' counters are ignored.
constexpr int kGroupsTab = 2;
const QString kOwner = QStringLiteral("owner");
const QString kAdmin = QStringLiteral("admin");

// Adds the group's own counter to the one for all groups, so a step of either is seen as a new
// value: 3 and 2 give 5, and a bump of either gives 6. A group without a counter counts as 0.
qint64 groupRevisionOf(const ChatGroupChangeCounters &counters, qint64 groupId)
{
    return counters.value(groupId, 0) +
           counters.value(ChatGroupMembershipRefreshCoordinator::kAllGroups, 0);
}

QString typeNameOf(const std::type_info &type)
{
    int status = 0;
    // The demangled name is allocated with malloc and belongs to the caller, hence the free below.
    // On failure the pointer is null, the raw type name is used and free does nothing.
    char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name =
        status == 0 && demangled ? QString::fromUtf8(demangled) : QString::fromUtf8(type.name());
    std::free(demangled);
    return name;
}

// Owners first, then administrators, then everyone else, each in the order given: member A, admin
// B, owner C, admin D becomes C, B, D, A. A role unknown here goes into the last group, so nobody
// is dropped.
QList<ChatGroupMember> displayOrder(QList<ChatGroupMember> members)
{
    QList<ChatGroupMember> ordered;
    ordered.reserve(members.size());
    for (const QString &role : {kOwner, kAdmin}) {
        for (const ChatGroupMember &m : std::as_const(members)) {
            if (m.role == role)
                ordered.append(m);
        }
    }
    for (const ChatGroupMember &m : std::as_const(members)) {
        if (m.role != kOwner && m.role != kAdmin)
            ordered.append(m);
    }
    return ordered;
}

// One entry per user: a later page's data in the place the user first took.
QList<ChatGroupMember> mergeMembers(const QList<QList<ChatGroupMember>> &pages)
{
    QList<ChatGroupMember> merged;
    // User id to index in `merged`. Entries are replaced in place and never removed, so a stored
    // index stays right. Pages [7], [3] and [3, 7, 9] give 7, 3, 9, with the data of 7 and 3 taken
    // from the last page.
    QHash<qint64, qsizetype> positions;
    for (const QList<ChatGroupMember> &page : pages) {
        for (const ChatGroupMember &m : page) {
            const auto found = positions.constFind(m.userId);
            if (found != positions.cend()) {
                merged[*found] = m;
            } else {
                positions.insert(m.userId, merged.size());
                merged.append(m);
            }
        }
    }
    return merged;
}

} // namespace

// The session identity is captured once here; isCurrent() compares against it for the rest of the
// object's life.
ChatGroupSettingsState::ChatGroupSettingsState(ProviderContainer &container, qint64 groupId,
                                               QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_groupId(groupId)
    , m_identity(container.read(sessionIdentityProvider))
{
    // The starting revisions are read before the listeners are added, so only a later change
    // causes a refresh.
    m_tabRevision = container.read(primaryTabRefreshProvider).value(kGroupsTab, 0);
    m_groupRevision = groupRevisionOf(container.read(chatGroupMembershipRefreshProvider), groupId);
    // The provider reports the counters of all tabs, so the callback compares its own one and
    // ignores the rest.
    m_listeners.push_back(
        m_container.listen(primaryTabRefreshProvider, [this](const PrimaryTabRevisions &tabs) {
            const qint64 revision = tabs.value(kGroupsTab, 0);
            if (revision == m_tabRevision)
                return;
            m_tabRevision = revision;
            scheduleRefresh();
        }));
    m_listeners.push_back(m_container.listen(
        chatGroupMembershipRefreshProvider, [this](const ChatGroupChangeCounters &counters) {
            const qint64 revision = groupRevisionOf(counters, m_groupId);
            if (revision == m_groupRevision)
                return;
            m_groupRevision = revision;
            scheduleRefresh();
        }));
    // This listener and the three after it affect only answers that are read from the stores on
    // demand, such as accessEnded() or isCurrent(). They call touch() and fetch nothing.
    m_listeners.push_back(m_container.listen(
        groupAccessProvider, [this](const QHash<QString, GroupAccessEndRef> &) { touch(); }));
    m_listeners.push_back(m_container.listen(imNotificationPreferencePendingProvider,
                                             [this](const QSet<QString> &) { touch(); }));
    m_listeners.push_back(
        m_container.listen(sessionIdentityProvider, [this](const SessionIdentity &) { touch(); }));
    m_listeners.push_back(
        m_container.listen(sessionTerminationBarrierProvider, [this](const bool &) { touch(); }));
}

// The flag is shared with running coroutines and outlives the object. It turns false here, before
// the QObject base is destroyed and clears the QPointers.
ChatGroupSettingsState::~ChatGroupSettingsState()
{
    *m_alive = false;
}

// False as soon as another identity is signed in or the session is being terminated. Loads then
// publish nothing and guarded writes do not begin.
bool ChatGroupSettingsState::isCurrent() const
{
    return m_container.read(sessionIdentityProvider) == m_identity &&
           !m_container.read(sessionTerminationBarrierProvider);
}

// An empty result means that no IM group is known yet. Callers test for it before they look
// anything up by this id.
QString ChatGroupSettingsState::imGroupId() const
{
    return m_detail ? m_detail->providerGroupId.value_or(QString()).trimmed() : QString();
}

ImConversationKey ChatGroupSettingsState::conversationKey() const
{
    return {ImConversationKind::group, imGroupId()};
}

bool ChatGroupSettingsState::isOwnerView() const
{
    return m_detail && m_detail->viewerRole == kOwner;
}

bool ChatGroupSettingsState::isManager() const
{
    return m_detail && m_detail->canManageMembers();
}

// The roles are listed one by one, so a role unknown here cannot invite.
bool ChatGroupSettingsState::canInvite() const
{
    if (!m_detail || !m_detail->isActive() || !m_detail->isJoined())
        return false;
    const QString &role = m_detail->viewerRole;
    return role == kOwner || role == kAdmin || role == QLatin1String("member");
}

// The mere presence of an entry for the group means that access has ended; why it ended is read in
// screenText().
bool ChatGroupSettingsState::accessEnded() const
{
    const QString id = imGroupId();
    return !id.isEmpty() && m_container.read(groupAccessProvider).value(id) != nullptr;
}

// Pin and notification markers share one set and differ by prefix: for the id g1 they are
// "pin:group:g1" and "group:g1".
bool ChatGroupSettingsState::pinSyncPending() const
{
    const QString id = imGroupId();
    return !id.isEmpty() && m_container.read(imNotificationPreferencePendingProvider)
                                .contains(QStringLiteral("pin:group:") + id);
}

bool ChatGroupSettingsState::notificationSyncPending() const
{
    const QString id = imGroupId();
    return !id.isEmpty() && m_container.read(imNotificationPreferencePendingProvider)
                                .contains(QStringLiteral("group:") + id);
}

// Empty before the first load and after applyUnavailableGroup(), which clears the members.
std::optional<ChatGroupMember> ChatGroupSettingsState::owner() const
{
    for (const ChatGroupMember &m : m_members) {
        if (m.role == kOwner)
            return m;
    }
    return std::nullopt;
}

// The order of the checks matters. applyUnavailableGroup() also ends the group's access in the
// store, so the first check must give way when a more specific unavailable text is set.
ChatGroupSettingsState::Screen ChatGroupSettingsState::screen() const
{
    const bool current = isCurrent();
    if (current && accessEnded() && !m_unavailable)
        return Screen::accessEnded;
    // Only a load with nothing to show yet gets the loading screen; a reload keeps the present
    // content visible.
    if (m_loading && (!m_detail || !m_preference))
        return Screen::loading;
    if (current && m_unavailable)
        return Screen::unavailable;
    // A failed reload replaces the content even though the old detail and preference are still
    // held.
    if (m_loadError || !m_detail || !m_preference)
        return Screen::failed;
    return Screen::content;
}

QString ChatGroupSettingsState::screenText() const
{
    switch (screen()) {
    case Screen::accessEnded: {
        const GroupAccessEndRef end = m_container.read(groupAccessProvider).value(imGroupId());
        return end && end->dissolved ? QStringLiteral("群聊已解散，无法继续查看或发送消息")
                                     : QStringLiteral("你已不在该群聊，无法继续查看或发送消息");
    }
    case Screen::unavailable:
        return m_unavailable.value_or(QString());
    case Screen::failed: {
        // An empty status compares unequal to both codes, so a failure without an HTTP status gets
        // the general text.
        const std::optional<int> status = m_loadError ? m_loadError->status : std::nullopt;
        return status == 403 || status == 404 ? QStringLiteral("暂时无法确认群聊状态，请稍后重试")
                                              : QStringLiteral("群设置加载失败");
    }
    case Screen::loading:
    case Screen::content:
        break;
    }
    return {};
}

// Anything but an object with a string status counts as no open change, and so does any other
// status. Callers may therefore read the status without checking again once this returns true.
bool ChatGroupSettingsState::managementChangePending() const
{
    if (!m_pendingChange || !m_pendingChange->is_object())
        return false;
    const auto it = m_pendingChange->find("status");
    if (it == m_pendingChange->end() || !it->is_string())
        return false;
    const std::string status = it->get<std::string>();
    return status == "pending" || status == "needs_attention";
}

void ChatGroupSettingsState::setPendingChange(std::optional<Json> change)
{
    // An equal change returns early, so repeated polling results do not reach touch().
    if (m_pendingChange == change)
        return;
    m_pendingChange = std::move(change);
    touch();
}

// Each flow has its own bit, so different flows may overlap while a second start of the same one
// is refused. A caller that got true must call endFlow() on every way out, or that flow stays
// blocked.
bool ChatGroupSettingsState::beginFlow(Flow flow)
{
    if (flowRunning(flow))
        return false;
    m_flows |= flowBit(flow);
    return true;
}

void ChatGroupSettingsState::endFlow(Flow flow)
{
    m_flows &= ~flowBit(flow);
}

// Nobody waits for this load; code that needs its end awaits reload() instead.
void ChatGroupSettingsState::start()
{
    spawn(reload(), QStringLiteral("chat_group_settings.load"));
}

// The static coroutine keeps its own copies of the pointer and the flag in its frame, so it does
// not depend on `this` after a suspension.
QCoro::Task<> ChatGroupSettingsState::reload()
{
    return runLoad(this, m_alive);
}

void ChatGroupSettingsState::scheduleRefresh()
{
    // Several counter changes before the queued call runs lead to one reload.
    if (!isCurrent() || m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    // With `this` as the context object, Qt drops the queued call if the state is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the load starts, so a change that arrives during the load can queue
            // another one.
            m_refreshScheduled = false;
            if (!isCurrent())
                return;
            start();
            // Sent without waiting for the load to end; listeners cannot expect new data yet.
            emit refreshed();
        },
        Qt::QueuedConnection);
}

// Rethrows the stored exception to tell its type. An API failure is logged with type, code and
// status, any other with its type name only; the exception's message is not logged.
void ChatGroupSettingsState::logLoadFailure(const QString &step, std::exception_ptr error) const
{
    QString summary;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        summary =
            QStringLiteral("error=ApiException, type=%1, code=%2, status=%3")
                .arg(apiExceptionTypeName(e.type()),
                     e.code() ? QString::number(*e.code()) : QStringLiteral("null"),
                     e.statusCode() ? QString::number(*e.statusCode()) : QStringLiteral("null"));
    } catch (const std::exception &e) {
        summary = QStringLiteral("error=") + typeNameOf(typeid(e));
    } catch (...) {
        summary = QStringLiteral("error=unknown");
    }
    m_container.read(loggerProvider)
        .log(QStringLiteral("chat_group_settings"),
             QStringLiteral("Chat group settings load failed: step=%1, %2").arg(step, summary));
}

// Returns true when the detail shows the group closed to the viewer, and then replaces the page's
// content with that fact. A detail of another group, or of an active and joined one, changes
// nothing.
bool ChatGroupSettingsState::applyUnavailableGroup(const ChatGroupDetail &detail)
{
    if (detail.id != m_groupId || (detail.isActive() && detail.isJoined()))
        return false;
    const bool dissolved = detail.status == QLatin1String("dissolved");
    const QString imId = detail.providerGroupId.value_or(QString()).trimmed();
    if (!imId.isEmpty())
        m_container.read(groupAccessProvider.notifier()).end(imId, dissolved);
    // The detail is kept, so the IM id and the group's data stay readable. Preference and members
    // are dropped as they belong to a membership that no longer holds.
    m_detail = detail;
    m_preference.reset();
    m_members.clear();
    // Dissolved is tested before inactive because it is the more specific reason; only an active
    // group reaches the last text.
    if (dissolved)
        m_unavailable = QStringLiteral("群聊已解散，无法使用群设置");
    else if (!detail.isActive())
        m_unavailable = QStringLiteral("群聊已停用，无法使用群设置");
    else
        m_unavailable = QStringLiteral("你已不在该群聊，无法使用群设置");
    touch();
    return true;
}

QCoro::Task<> ChatGroupSettingsState::runLoad(QPointer<ChatGroupSettingsState> self, Alive alive)
{
    if (!self)
        co_return;
    // Bound directly rather than through `self`, so the container has to outlive every load.
    ProviderContainer &container = self->m_container;
    const qint64 groupId = self->m_groupId;
    // Starting a load outdates the earlier ones: if load 1 is waiting when load 2 begins, load 1
    // finds 2 instead of 1 after its next co_await and discards its results.
    const qint64 generation = ++self->m_loadGeneration;
    // Taken before the request, so confirm() below receives the access entry as it stood when the
    // fetch began, not one written in the meantime.
    const QHash<QString, GroupAccessEndRef> accessSeen = container.read(groupAccessProvider);
    self->m_loading = true;
    self->m_loadError.reset();
    self->m_unavailable.reset();
    self->touch();

    // The checks must keep this order: the flag and the pointer guard the member accesses after
    // them. Call it again after each co_await, as an earlier answer may be outdated.
    const auto moved = [&] {
        return !*alive || !self || self->m_loadGeneration != generation || !self->isCurrent();
    };
    const std::shared_ptr<ChatGroupRepository> repository =
        container.read(chatGroupRepositoryProvider);

    std::exception_ptr failure;
    // Used instead of an early co_return so that every path reaches the end, where the loading
    // flag is cleared.
    bool stopped = false;
    try {
        auto fetching = repository->fetchDetail(groupId, std::nullopt);
        ChatGroupDetail detail;
        // Logs the step and passes the exception on to the outer handler, which stores it for the
        // recovery below.
        try {
            detail = co_await std::move(fetching);
        } catch (...) {
            if (*alive && self)
                self->logLoadFailure(QStringLiteral("detail"), std::current_exception());
            throw;
        }
        if (moved()) {
            stopped = true;
        } else {
            // Only a group that is active and joined confirms access; the opposite case is handled
            // by applyUnavailableGroup() next.
            const QString imId = detail.providerGroupId.value_or(QString()).trimmed();
            if (!imId.isEmpty() && detail.isActive() && detail.isJoined())
                container.read(groupAccessProvider.notifier())
                    .confirm(detail, accessSeen.value(imId));
            if (self->applyUnavailableGroup(detail))
                stopped = true;
        }

        if (!stopped) {
            // The five reads run side by side; each logs its own failure and
            // the first one fails the load once all have ended.
            ChatGroupMembersQuery everyone;
            // The general list is read as a single page, so the owner or an administrator could be
            // missing from it. Asking for both roles separately makes up for that.
            ChatGroupMembersQuery owners;
            owners.role = kOwner;
            ChatGroupMembersQuery admins;
            admins.role = kAdmin;
            // Held until the end of this block, so the provider has a listener while its future is
            // awaited.
            const ProviderSubscription keepNickname =
                container.listen(groupShowMemberNicknameProvider(groupId), [](const auto &) {});
            SharedTask<bool> nicknameRead =
                container.read(groupShowMemberNicknameProvider(groupId).future());
            auto preferenceRead = repository->fetchConversationPreference(groupId);
            auto membersRead = repository->fetchMembers(groupId, everyone);
            auto ownersRead = repository->fetchMembers(groupId, owners);
            auto adminsRead = repository->fetchMembers(groupId, admins);

            std::exception_ptr first;
            // Call this only inside a catch block, since it reads the current exception. "First"
            // means first in the order of the awaits below, not in time: if members fail before
            // the preference does, the preference's error is still the one kept.
            const auto note = [&](const char *step) {
                if (*alive && self)
                    self->logLoadFailure(QString::fromLatin1(step), std::current_exception());
                if (!first)
                    first = std::current_exception();
            };
            std::optional<ChatGroupConversationPreference> preference;
            bool showNickname = true;
            CursorPage<ChatGroupMember> membersPage;
            CursorPage<ChatGroupMember> ownersPage;
            CursorPage<ChatGroupMember> adminsPage;
            try {
                preference = co_await std::move(preferenceRead);
            } catch (...) {
                note("conversation_preference");
            }
            try {
                showNickname = co_await nicknameRead;
            } catch (...) {
                note("member_nickname_preference");
            }
            try {
                membersPage = co_await std::move(membersRead);
            } catch (...) {
                note("members");
            }
            try {
                ownersPage = co_await std::move(ownersRead);
            } catch (...) {
                note("owner_members");
            }
            try {
                adminsPage = co_await std::move(adminsRead);
            } catch (...) {
                note("admin_members");
            }
            // Past this point all five reads succeeded, so `preference` holds a value and can be
            // dereferenced.
            if (first)
                std::rethrow_exception(first);

            // A detail replaced during the load may be newer than the fetched one: with version 8
            // held and 7 fetched, the whole result is dropped, members included. An equal version
            // is accepted.
            if (moved() || (self->m_detail && detail.version < self->m_detail->version)) {
                stopped = true;
            } else {
                const QString imId2 = detail.providerGroupId.value_or(QString()).trimmed();
                // There is no co_await from here to the end of the block, so the shared stores and
                // the page's own fields change without another event in between.
                container.read(chatGroupTitleOverridesProvider.notifier()).cache(detail);
                container.read(chatGroupConversationRemarksProvider.notifier())
                    .offer(imId2, preference->conversationRemark.value_or(QString()));
                if (!imId2.isEmpty())
                    container.read(conversationPinsProvider.notifier())
                        .offer({ImConversationKind::group, imId2}, preference->pinned,
                               preference->version);
                // Later pages win in the merge, so where a user appears twice the entry of the
                // general list is used. The merged order is only preliminary, as displayOrder()
                // puts the owner first.
                self->m_members = displayOrder(
                    mergeMembers({adminsPage.items, ownersPage.items, membersPage.items}));
                // Moved only after the stores above have read it.
                self->m_detail = std::move(detail);
                self->m_preference = preference;
                self->m_showMemberNickname = showNickname;
            }
        }
    } catch (...) {
        // C++ does not allow co_await inside a handler, so the exception is kept and the second
        // request is made after it.
        failure = std::current_exception();
    }

    // The failure may come from the group having been closed meanwhile. Another look at the detail
    // can then show that reason instead of a load error.
    if (failure && !moved()) {
        bool replaced = false;
        try {
            auto again = repository->fetchDetail(groupId, std::nullopt);
            const ChatGroupDetail detail = co_await std::move(again);
            if (!moved() && self->applyUnavailableGroup(detail))
                replaced = true;
        } catch (...) {
            // The first failure is the one the page reports.
        }
        // Asked again because the second request suspended too.
        if (!replaced && !moved()) {
            LoadError error;
            try {
                std::rethrow_exception(failure);
            } catch (const ApiException &e) {
                // Only the status survives into the page's error; screenText() chooses its wording
                // by it.
                error.status = e.statusCode();
            } catch (...) {
                // No status: the page shows its general load error.
            }
            self->m_loadError = error;
        }
    }
    // Tests the generation alone, not moved(): a load whose session has ended must still clear the
    // flag, while an outdated load leaves it to the newer one.
    if (*alive && self && self->m_loadGeneration == generation) {
        self->m_loading = false;
        self->touch();
    }
}

void ChatGroupSettingsState::replaceDetail(ChatGroupDetail detail)
{
    // Answers can arrive out of order, so an older version is ignored; an equal one replaces the
    // held detail.
    if (m_detail && detail.version < m_detail->version)
        return;
    m_detail = std::move(detail);
    touch();
}

// Compares no versions, so the caller has to pass the latest preference.
void ChatGroupSettingsState::replacePreference(ChatGroupConversationPreference preference)
{
    m_preference = std::move(preference);
    touch();
}

// Takes the full list, not additions, and sorts it again so that the owner and administrators stay
// in front.
void ChatGroupSettingsState::replaceMembers(QList<ChatGroupMember> members)
{
    m_members = displayOrder(std::move(members));
    touch();
}

void ChatGroupSettingsState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    touch();
}

QCoro::Task<bool> ChatGroupSettingsState::guard(Action action, std::optional<QString> successText)
{
    return runGuard(this, m_alive, std::move(action), std::move(successText));
}

// Refuses, with false and no toast, while another write runs, after the session changed or once
// access has ended. Otherwise the result tells whether the action completed, even if the state was
// destroyed while it ran.
QCoro::Task<bool> ChatGroupSettingsState::runGuard(QPointer<ChatGroupSettingsState> self,
                                                   Alive alive, Action action,
                                                   std::optional<QString> successText)
{
    if (!self || self->m_busy || !self->isCurrent() || self->accessEnded())
        co_return false;
    self->setBusy(true);
    bool succeeded = false;
    std::exception_ptr failure;
    try {
        // `action` lives in this coroutine's frame until the end, which keeps the captures of a
        // coroutine lambda valid while it is suspended.
        auto running = action();
        co_await std::move(running);
        succeeded = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // With the state gone there is no busy flag to clear and nobody to tell, but the caller still
    // gets the outcome.
    if (!*alive || !self)
        co_return succeeded;
    if (succeeded && successText && self->isCurrent())
        self->showToast(*successText, ChatGroupSettingsToastKind::success);
    if (failure) {
        // Service and IM exceptions bring their own message for the user; anything else keeps this
        // general text.
        QString text = QStringLiteral("操作失败，请稍后重试");
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &e) {
            text = e.message();
        } catch (const ImClientException &e) {
            text = e.message();
        } catch (...) {
            // Not a service answer: the general failure text stands.
        }
        self->showToast(text, ChatGroupSettingsToastKind::error);
    }
    // Reached after success and failure alike and whatever became of the session; otherwise every
    // later write would be refused.
    self->setBusy(false);
    co_return succeeded;
}

QCoro::Task<bool> ChatGroupSettingsState::ask(ChatGroupSettingsQuestion question)
{
    return runAsk(m_ask, std::move(question));
}

// Works on its own copy of the port and never touches the state, so an open question survives the
// state's end. Without a port the answer is no, so an unanswered question never counts as consent.
QCoro::Task<bool> ChatGroupSettingsState::runAsk(Ask ask, ChatGroupSettingsQuestion question)
{
    if (!ask)
        co_return false;
    auto asking = ask(std::move(question));
    const bool answer = co_await std::move(asking);
    co_return answer;
}

void ChatGroupSettingsState::showToast(const QString &text, ChatGroupSettingsToastKind kind)
{
    emit toast(text, kind);
}

} // namespace orvat
