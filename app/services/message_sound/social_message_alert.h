#pragma once

#include "framework/state/provider.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The alert for social events (friend requests, group affairs) that the
// desktop social-notification poll finds. In the foreground it plays the
// alert sound itself; in the background it tells the caller to show a
// desktop notification. At most one alert a second gets through.
class SocialMessageAlert
{
public:
    static constexpr std::chrono::seconds kThrottle{1};

    explicit SocialMessageAlert(Ref ref);

    // `category` "friend" reads the friend-request switch, any other the
    // group-affairs switch. Answers true when the caller should show a
    // desktop notification; false or none when nothing more is to be done.
    // Settings that fail to load within 3 seconds fail the call.
    QCoro::Task<std::optional<bool>> notify(QString category, std::function<bool()> isCurrent);

private:
    static QCoro::Task<std::optional<bool>> notifyFor(std::shared_ptr<SocialMessageAlert> self,
                                                      QString category,
                                                      std::function<bool()> isCurrent);

    Ref m_ref;
    std::optional<std::chrono::nanoseconds> m_lastAlert;
    std::weak_ptr<SocialMessageAlert> m_self;

    friend std::shared_ptr<SocialMessageAlert> makeSocialMessageAlert(Ref &ref);
};

// One per session identity, so the throttle starts afresh with each session.
std::shared_ptr<SocialMessageAlert> makeSocialMessageAlert(Ref &ref);
inline const Provider<std::shared_ptr<SocialMessageAlert>>
    socialMessageAlertProvider(makeSocialMessageAlert);

} // namespace orvat
