#pragma once

#include "app/services/desktop/desktop_notification_navigation.h"
#include "framework/async/cancellation_token.h"
#include "framework/async/shared_task.h"
#include "framework/state/provider.h"

#include <memory>

namespace orvat {

// Where a click on a social notification leads: once the window has drawn
// its first frame, the event's detail is read again (the notification only
// carries its sequence), what it names is refreshed and its page pushed,
// unless that page is already in front. A failed read opens "/messages".
// A newer click, a session change, a sign-out or disposal cancels the read,
// and a cancelled click navigates nowhere.
class DesktopSocialClickNavigation final
    : public DesktopSocialNavigation,
      public std::enable_shared_from_this<DesktopSocialClickNavigation>
{
public:
    explicit DesktopSocialClickNavigation(Ref ref);

    QCoro::Task<> open(DesktopNotificationPayload payload,
                       std::function<bool()> canContinue) override;
    // Cancels the click's read in flight.
    void cancelRunning();
    void dispose();

private:
    bool wanted(const std::function<bool()> &canContinue) const;
    static QCoro::Task<> opened(std::shared_ptr<DesktopSocialClickNavigation> self,
                                DesktopNotificationPayload payload,
                                std::function<bool()> canContinue);

    Ref m_ref;
    std::shared_ptr<DesktopShellNavigator> m_navigator;
    SharedTask<void> m_firstFrame;
    CancellationToken m_cancel;
    bool m_disposed = false;
};

// The navigation the module root puts behind desktopSocialNavigationProvider.
std::shared_ptr<DesktopSocialNavigation> makeDesktopSocialClickNavigation(Ref &ref);

} // namespace orvat
