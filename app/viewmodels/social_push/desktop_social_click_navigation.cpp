/*
 * Takes a click on a desktop social notification to the page it is about. Each click waits for the
 * window's first frame, reads the notification's detail, hands it to the refresh and then
 * navigates. A newer click cancels the read of the one before it, and so does a change of session
 * identity or a raised termination barrier. If the read fails, the click leads to the message list
 * instead.
 */
#include "desktop_social_click_navigation.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/json/api_decoders.h"
#include "app/services/desktop/desktop_social_event.h"
#include "app/session/session_store.h"
#include "social_push_refresh.h"

namespace orvat {

namespace {

const QString kFeedPath = QStringLiteral("/me/desktop-social-notifications/");

nlohmann::json detailOf(const nlohmann::json &data)
{
    return ApiDecoders::object(data);
}

} // namespace

DesktopSocialClickNavigation::DesktopSocialClickNavigation(Ref ref)
    : m_ref(std::move(ref))
    , m_navigator(m_ref.watch(desktopShellNavigatorProvider))
{
    // Shared because several clicks may wait for the same first frame. Without a navigator it
    // stays unset, and opened() returns before awaiting it.
    if (m_navigator)
        m_firstFrame = SharedTask<void>(m_navigator->firstFrameDrawn());
}

QCoro::Task<> DesktopSocialClickNavigation::open(DesktopNotificationPayload payload,
                                                 std::function<bool()> canContinue)
{
    return opened(shared_from_this(), std::move(payload), std::move(canContinue));
}

void DesktopSocialClickNavigation::cancelRunning()
{
    m_cancel.cancel();
}

// An empty canContinue counts as consent. Asked again after each wait, as the answer may have
// changed by then.
bool DesktopSocialClickNavigation::wanted(const std::function<bool()> &canContinue) const
{
    return !m_disposed && (!canContinue || canContinue());
}

void DesktopSocialClickNavigation::dispose()
{
    m_disposed = true;
    m_cancel.cancel();
}

// Static with a shared pointer to itself, so the object outlives the waits even if its owner lets
// go; m_disposed then ends the run.
QCoro::Task<>
DesktopSocialClickNavigation::opened(std::shared_ptr<DesktopSocialClickNavigation> self,
                                     DesktopNotificationPayload payload,
                                     std::function<bool()> canContinue)
{
    if (!self->m_navigator || !payload.sequence)
        co_return;
    co_await self->m_firstFrame;
    if (!self->wanted(canContinue))
        co_return;
    self->m_cancel.cancel(); // the previous click's read
    self->m_cancel = CancellationToken();
    const CancellationToken cancel = self->m_cancel;

    QString location = QStringLiteral("/messages");
    try {
        RequestArgs args;
        args.cancelToken = cancel;
        const std::shared_ptr<NetworkClient> client = self->m_ref.read(networkClientProvider);
        const nlohmann::json detail =
            co_await client->get(kFeedPath + *payload.sequence, detailOf, std::move(args));
        if (!self->wanted(canContinue))
            co_return;
        if (const SocialPushRefresh refresh = self->m_ref.read(socialPushRefreshProvider))
            refresh(detail);
        location = desktopSocialRoute(detail);
    } catch (...) {
        // Also reached when the refresh or the routing throws, and possibly by a cancelled read,
        // so the check below must come before navigating.
        location = QStringLiteral("/messages");
    }
    if (!self->wanted(canContinue) || cancel.isCancelled())
        co_return;
    self->m_navigator->raiseWindow();
    // The window is raised in either case, but a page already showing is not pushed a second time.
    if (self->m_navigator->currentLocation() == location)
        co_return;
    self->m_navigator->push(location);
}

std::shared_ptr<DesktopSocialNavigation> makeDesktopSocialClickNavigation(Ref &ref)
{
    auto navigation = std::make_shared<DesktopSocialClickNavigation>(ref);
    // The listeners hold it weakly; the strong reference sits in the dispose callback at the end,
    // which keeps it until dispose() has run.
    const std::weak_ptr<DesktopSocialClickNavigation> weak = navigation;
    ref.listen(sessionIdentityProvider, [weak](const SessionIdentity *, const SessionIdentity &) {
        if (const auto self = weak.lock())
            self->cancelRunning();
    });
    ref.listen(sessionTerminationBarrierProvider, [weak](const bool *, const bool &raised) {
        const auto self = weak.lock();
        if (self && raised)
            self->cancelRunning();
    });
    ref.onDispose([navigation] { navigation->dispose(); });
    return navigation;
}

} // namespace orvat
