/*
 * Puts limits on one outside authorization: the overall timer and the optional foreground watch
 * both end in cancel(), which fails the waits raced through within(). Attempts are made by start()
 * alone, so a shared_ptr owns them from the beginning. Timer and lifecycle callbacks hold weak
 * references and do not prolong an attempt.
 */
#include "third_party_auth_attempt.h"

#include "engine/app_lifecycle.h"

namespace orvat {

std::shared_ptr<ThirdPartyAuthAttempt> ThirdPartyAuthAttempt::start(std::shared_ptr<Clock> clock,
                                                                    AppLifecycle *lifecycle,
                                                                    Foreground foreground)
{
    std::shared_ptr<ThirdPartyAuthAttempt> attempt(
        new ThirdPartyAuthAttempt(std::move(clock), lifecycle, foreground));
    // The timer is set here and not in the constructor, because a weak reference exists only once
    // a shared_ptr owns the attempt.
    std::weak_ptr<ThirdPartyAuthAttempt> weak = attempt;
    attempt->m_timeout = attempt->m_clock->singleShot(timeLimit, [weak] {
        if (auto self = weak.lock())
            self->cancel(QStringLiteral("授权已超时，请重试"));
    });
    return attempt;
}

ThirdPartyAuthAttempt::ThirdPartyAuthAttempt(std::shared_ptr<Clock> clock, AppLifecycle *lifecycle,
                                             Foreground foreground)
    : m_clock(std::move(clock))
    , m_lifecycle(lifecycle)
    , m_foreground(foreground)
{}

ThirdPartyAuthAttempt::~ThirdPartyAuthAttempt()
{
    dispose();
}

void ThirdPartyAuthAttempt::cancel(const QString &message)
{
    if (!isActive())
        return;
    m_cancelMessage = message;
    // Last: the waits it ends resume inside this call.
    m_cancellation.cancel();
}

void ThirdPartyAuthAttempt::dispose()
{
    // Can run repeatedly, as the destructor calls it again. It leaves the cancellation token
    // alone, so a wait already suspended is not resumed by it.
    m_disposed = true;
    m_timeout.cancel();
    m_returnTimer.cancel();
    if (m_registered) {
        QObject::disconnect(m_lifecycleWatch);
        m_registered = false;
    }
}

void ThirdPartyAuthAttempt::check() const
{
    if (!isActive())
        throw ThirdPartyAuthException(m_cancelMessage);
}

void ThirdPartyAuthAttempt::watchForeground()
{
    if (m_foreground != Foreground::Watched || m_registered || !m_lifecycle || !isActive())
        return;
    m_registered = true;
    std::weak_ptr<ThirdPartyAuthAttempt> weak = weak_from_this();
    // The lifecycle object is also the context of the connection, so the connection ends when that
    // object is destroyed.
    m_lifecycleWatch = QObject::connect(m_lifecycle, &AppLifecycle::stateChanged, m_lifecycle,
                                        [weak](AppLifecycleState state) {
                                            if (auto self = weak.lock())
                                                self->onLifecycle(int(state));
                                        });
}

void ThirdPartyAuthAttempt::onLifecycle(int value)
{
    if (!isActive())
        return;
    const auto state = AppLifecycleState(value);
    // Leaving again stops the running grace period, and the next return starts a full one. Back at
    // 0 ms, hidden at 400 ms and back at 5,000 ms, the attempt is cancelled at 6,000 ms, not at
    // 1,000 ms.
    if (state != AppLifecycleState::Resumed)
        m_returnTimer.cancel();
    if (state == AppLifecycleState::Hidden || state == AppLifecycleState::Paused) {
        m_wentBackground = true;
        return;
    }
    if (state == AppLifecycleState::Resumed && m_wentBackground) {
        // Reset so that a repeated Resumed without a new departure does not restart the timer.
        m_wentBackground = false;
        std::weak_ptr<ThirdPartyAuthAttempt> weak = weak_from_this();
        m_returnTimer = m_clock->singleShot(returnGrace, [weak] {
            if (auto self = weak.lock())
                self->cancel(QStringLiteral("未完成授权，请重新登录"));
        });
    }
}

} // namespace orvat
