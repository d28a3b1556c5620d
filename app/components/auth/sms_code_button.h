#pragma once

#include "framework/async/timer_handle.h"

#include <QPushButton>
#include <memory>

namespace orvat {

class Clock;

// The "获取验证码" button at the end of a code field. After a code was sent
// it counts down on its own timer, reading the seconds left followed by "s",
// and is disabled until it reaches 0 and while a request runs. The countdown
// keeps nothing else busy: the rest of the page works while it runs.
class SmsCodeButton : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int countdownSeconds = 60;

    explicit SmsCodeButton(std::shared_ptr<Clock> clock, QWidget *parent = nullptr);
    ~SmsCodeButton() override;

    // A code request is running.
    void setSending(bool sending);
    bool isSending() const { return m_sending; }

    // Starts (or restarts) the countdown at `seconds`.
    void startCountdown(int seconds = countdownSeconds);
    int remaining() const { return m_remaining; }

    static QString idleText() { return QStringLiteral("获取验证码"); }

signals:
    void remainingChanged(int seconds);

private:
    void tick();
    void refresh();

    std::shared_ptr<Clock> m_clock;
    TimerHandle m_timer;
    int m_remaining = 0;
    bool m_sending = false;
};

} // namespace orvat
