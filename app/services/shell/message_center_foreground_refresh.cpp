/*
 * Brings the message center up to date when the app returns to the foreground. A resume event or a
 * direct call starts the badge, conversations, friends and groups together, unless a run is going,
 * the last one began too recently, or the session does not allow it. Callers that arrive during a
 * run share its result. Failures of single parts are swallowed, so a run ends when all four have
 * ended. The factory at the end ties the parts and the session check to the providers.
 */
#include "message_center_foreground_refresh.h"

#include "app/api/chat_group/chat_group_conversation_profiles.h"
#include "app/api/friend/friend_providers.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/im/conversations/im_conversations_controller.h"
#include "app/session/session_store.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "app/stores/shell/primary_tab_refresh.h"
#include "engine/app_lifecycle.h"

namespace orvat {

namespace {
constexpr int kGroupsTab = 2;

// Takes the Ref by value, as the other parts do, so the coroutine keeps its own copy across the
// wait.
QCoro::Task<> refreshBadgeOf(Ref ref)
{
    co_await ref.read(messageCenterSummaryProvider.notifier()).refresh();
}

QCoro::Task<> refreshConversationsOf(Ref ref)
{
    co_await ref.read(imConversationsProvider.notifier()).refresh();
}

QCoro::Task<> refreshFriendsOf(Ref ref)
{
    co_await ref.refresh(friendsProvider);
}

// Drops the value, so that the profiles can be held as a SharedTask<void> next to the memberships.
QCoro::Task<> awaitProfiles(SharedTask<ChatGroupConversationProfiles> profiles)
{
    co_await profiles;
}

QCoro::Task<> refreshGroupsOf(Ref ref)
{
    ref.read(primaryTabRefreshProvider.notifier())
        .requestRefresh(kGroupsTab, RefreshOrigin::Foreground);
    ref.read(chatGroupMembershipProfileRefreshesProvider.notifier()).clear();
    // Must come before the future is read below, or that read could get the old profiles.
    ref.invalidate(chatGroupConversationProfilesProvider);
    // Both tasks are created before either is awaited, so the profiles do not wait for the
    // memberships.
    SharedTask<void> memberships(
        ref.read(imConversationsProvider.notifier()).synchronizeGroupMemberships());
    SharedTask<void> profiles(
        awaitProfiles(ref.read(chatGroupConversationProfilesProvider.future())));
    // Held back until the profiles have ended too. If those throw as well, their error leaves
    // first and this one is lost.
    std::exception_ptr failure;
    try {
        co_await memberships;
    } catch (...) {
        failure = std::current_exception();
    }
    co_await profiles;
    if (failure)
        std::rethrow_exception(failure);
}
} // namespace

MessageCenterForegroundRefreshCoordinator::MessageCenterForegroundRefreshCoordinator(
    Actions actions, std::shared_ptr<Clock> clock)
    : m_actions(std::move(actions))
    , m_clock(std::move(clock))
{}

std::shared_ptr<MessageCenterForegroundRefreshCoordinator>
MessageCenterForegroundRefreshCoordinator::create(Actions actions, std::shared_ptr<Clock> clock,
                                                  AppLifecycle *lifecycle)
{
    std::shared_ptr<MessageCenterForegroundRefreshCoordinator> self(
        new MessageCenterForegroundRefreshCoordinator(std::move(actions), std::move(clock)));
    // The context object of the connection below: destroying it disconnects the handler.
    self->m_listener = std::make_unique<QObject>();
    if (lifecycle) {
        // Weak, so that the lifecycle connection does not keep the coordinator alive. Without a
        // lifecycle, runs start only by calling trigger.
        std::weak_ptr<MessageCenterForegroundRefreshCoordinator> weak = self;
        QObject::connect(lifecycle, &AppLifecycle::stateChanged, self->m_listener.get(),
                         [weak](AppLifecycleState state) {
                             const auto s = weak.lock();
                             if (s && state == AppLifecycleState::Resumed)
                                 (void)s->trigger();
                         });
    }
    return self;
}

QCoro::Task<> MessageCenterForegroundRefreshCoordinator::trigger()
{
    // Asked before the interval, so a call during a run gets that run to wait for instead of an
    // empty task.
    if (isRunning())
        return m_inFlight.result();
    if (m_disposed || !canRun())
        return nothing();
    const std::chrono::nanoseconds now = m_clock->monotonic();
    if (m_lastRun && now - *m_lastRun < kMinimumInterval)
        return nothing();
    // Counts from the start of a run and is set only once all checks have passed: a call refused
    // by canRun does not use up the interval, but a run whose parts fail does.
    m_lastRun = now;

    // Goes through refreshBadge so that a badge refresh already under way is joined, not doubled.
    SharedTask<void> badge(refreshBadge());
    SharedTask<void> conversations(ignoreFailure(m_actions.conversations));
    SharedTask<void> friends(ignoreFailure(m_actions.friends));
    SharedTask<void> groups(ignoreFailure(m_actions.groups));
    SharedTask<void> run(runAll(badge, conversations, friends, groups));
    m_inFlight = run;
    std::weak_ptr<MessageCenterForegroundRefreshCoordinator> weak = weak_from_this();
    run.whenDone([weak, run] {
        const auto s = weak.lock();
        // The comparison keeps a late callback of an old run from clearing a newer one.
        if (s && s->m_inFlight == run)
            s->m_inFlight = SharedTask<void>();
    });
    return run.result();
}

QCoro::Task<> MessageCenterForegroundRefreshCoordinator::refreshBadge()
{
    if (m_disposed || !canRun())
        return nothing();
    // Only an unfinished refresh is shared. There is no minimum interval here, so once it is done
    // the next call starts a new one.
    if (m_badgeInFlight.isValid() && !m_badgeInFlight.isDone())
        return m_badgeInFlight.result();
    SharedTask<void> badge(ignoreFailure(m_actions.badge));
    m_badgeInFlight = badge;
    std::weak_ptr<MessageCenterForegroundRefreshCoordinator> weak = weak_from_this();
    badge.whenDone([weak, badge] {
        const auto s = weak.lock();
        if (s && s->m_badgeInFlight == badge)
            s->m_badgeInFlight = SharedTask<void>();
    });
    return badge.result();
}

void MessageCenterForegroundRefreshCoordinator::dispose()
{
    // Running parts are not cancelled; they finish, but no new run or badge refresh starts.
    m_disposed = true;
    m_listener.reset();
}

// The action is taken by value, so its captures live in this coroutine until the call has ended.
// An empty action counts as done at once.
QCoro::Task<> MessageCenterForegroundRefreshCoordinator::ignoreFailure(Action action)
{
    if (!action)
        co_return;
    try {
        co_await action();
    } catch (...) {
        // One part that fails keeps its last state and must not hold back the others.
    }
}

QCoro::Task<> MessageCenterForegroundRefreshCoordinator::runAll(SharedTask<void> badge,
                                                                SharedTask<void> conversations,
                                                                SharedTask<void> friends,
                                                                SharedTask<void> groups)
{
    // The four are already running, so this order only collects them: the wait is as long as the
    // slowest. None of them throws, since each went through ignoreFailure.
    co_await badge;
    co_await conversations;
    co_await friends;
    co_await groups;
}

std::shared_ptr<MessageCenterForegroundRefreshCoordinator>
makeMessageCenterForegroundRefresh(Ref &ref)
{
    // A copy, because the actions are called long after the reference passed in has gone.
    const Ref build = ref;
    MessageCenterForegroundRefreshCoordinator::Actions actions;
    actions.canRun = [build] {
        // Comes first, so that a Ref no longer mounted is not read from.
        if (!build.mounted())
            return false;
        // Read anew at each check, so a sign-out or another next step stops later runs without
        // rebuilding the coordinator.
        const SessionState session = build.read(sessionStoreProvider);
        return session.isAuthenticated() && session.nextStep == QStringLiteral("entry_home");
    };
    actions.badge = [build] { return refreshBadgeOf(build); };
    actions.conversations = [build] { return refreshConversationsOf(build); };
    actions.friends = [build] { return refreshFriendsOf(build); };
    actions.groups = [build] { return refreshGroupsOf(build); };
    auto coordinator = MessageCenterForegroundRefreshCoordinator::create(
        std::move(actions), ref.read(clockProvider), ref.read(appLifecycleProvider));
    // Weak, so that the dispose callback does not itself keep the coordinator alive.
    ref.onDispose([weak = std::weak_ptr(coordinator)] {
        if (const auto c = weak.lock())
            c->dispose();
    });
    return coordinator;
}

} // namespace orvat
