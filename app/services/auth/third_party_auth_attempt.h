#pragma once

#include "framework/async/cancellation_token.h"
#include "framework/async/clock.h"
#include "framework/async/shared_task.h"
#include "third_party_auth_exception.h"

#include <QMetaObject>
#include <QPointer>
#include <coroutine>
#include <memory>

namespace orvat {

class AppLifecycle;

// One running outside authorization. It ends exactly once: its flow finishes
// or fails, or it is cancelled (by the caller, by its 120-second limit, or by
// the user coming back to the application without a credential). Every wait
// of the flow is raced against the cancellation, so a cancelled attempt fails
// at once with its cancel message.
class ThirdPartyAuthAttempt : public std::enable_shared_from_this<ThirdPartyAuthAttempt>
{
public:
    static constexpr std::chrono::milliseconds timeLimit{120'000};
    static constexpr std::chrono::milliseconds returnGrace{1'000};

    enum class Foreground { Ignored, Watched };

    static std::shared_ptr<ThirdPartyAuthAttempt>
    start(std::shared_ptr<Clock> clock, AppLifecycle *lifecycle, Foreground foreground);
    ~ThirdPartyAuthAttempt();

    bool isActive() const { return !m_disposed && !m_cancellation.isCancelled(); }
    const QString &cancelMessage() const { return m_cancelMessage; }

    // Ends an active attempt with `message`; nothing for one already ended.
    void cancel(const QString &message);
    // Stops the timers and the lifecycle watch; the attempt is over.
    void dispose();
    // Throws the cancel message when the attempt is no longer active.
    void check() const;

    // From now on, for an attempt that watches the foreground: a return to
    // the application after leaving it must bring the credential within a
    // second, or the attempt ends with "未完成授权，请重新登录".
    void watchForeground();

    // `work`'s result, unless the attempt ends first.
    template <typename T> QCoro::Task<T> within(QCoro::Task<T> work);

private:
    template <typename T> class Race;

    ThirdPartyAuthAttempt(std::shared_ptr<Clock> clock, AppLifecycle *lifecycle,
                          Foreground foreground);
    void onLifecycle(int state);

    template <typename T>
    static QCoro::Task<T> race(std::shared_ptr<ThirdPartyAuthAttempt> attempt, SharedTask<T> work);

    std::shared_ptr<Clock> m_clock;
    QPointer<AppLifecycle> m_lifecycle;
    Foreground m_foreground;
    CancellationToken m_cancellation;
    QString m_cancelMessage = QStringLiteral("已取消授权，请重试");
    TimerHandle m_timeout;
    TimerHandle m_returnTimer;
    QMetaObject::Connection m_lifecycleWatch;
    bool m_registered = false;
    bool m_wentBackground = false;
    bool m_disposed = false;
};

template <typename T> class ThirdPartyAuthAttempt::Race
{
public:
    Race(std::shared_ptr<ThirdPartyAuthAttempt> attempt, SharedTask<T> work)
        : m_attempt(std::move(attempt))
        , m_work(std::move(work))
    {}

    bool await_ready() const { return m_work.isDone() || !m_attempt->isActive(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        // Whichever comes first resumes; the other then finds `settled`.
        auto settled = std::make_shared<bool>(false);
        const CancellationToken token = m_attempt->m_cancellation;
        const int id = token.onCancel([handle, settled](CancellationReason) {
            if (*settled)
                return;
            *settled = true;
            handle.resume();
        });
        m_work.whenDone([handle, settled, token, id] {
            if (*settled)
                return;
            *settled = true;
            token.removeCallback(id);
            handle.resume();
        });
    }

    T await_resume() const
    {
        if (!m_work.isDone())
            throw ThirdPartyAuthException(m_attempt->cancelMessage());
        if constexpr (std::is_void_v<T>)
            m_work.get();
        else
            return m_work.get();
    }

private:
    std::shared_ptr<ThirdPartyAuthAttempt> m_attempt;
    SharedTask<T> m_work;
};

template <typename T>
QCoro::Task<T> ThirdPartyAuthAttempt::race(std::shared_ptr<ThirdPartyAuthAttempt> attempt,
                                           SharedTask<T> work)
{
    attempt->check();
    co_return co_await Race<T>(attempt, std::move(work));
}

template <typename T> QCoro::Task<T> ThirdPartyAuthAttempt::within(QCoro::Task<T> work)
{
    return race<T>(shared_from_this(), SharedTask<T>(std::move(work)));
}

} // namespace orvat
