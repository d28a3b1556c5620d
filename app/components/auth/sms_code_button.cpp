#include "sms_code_button.h"

#include "app/constants/orvat_theme.h"
#include "auth_style.h"
#include "framework/async/clock.h"

#include <QPointer>

namespace orvat {

SmsCodeButton::SmsCodeButton(std::shared_ptr<Clock> clock, QWidget *parent)
    : QPushButton(idleText(), parent)
    , m_clock(std::move(clock))
{
    OrvatTheme::applyButtonVariant(this, OrvatButtonVariant::Text);
    setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 15px; padding: 0px 4px; }"
                                 "QPushButton:disabled { color: #AEAEB2; }")
                      .arg(AuthStyle::accent.name()));
    setFixedHeight(36);
    // Wide enough for either text, so the field does not jump as it counts.
    setMinimumWidth(fontMetrics().horizontalAdvance(idleText()) + 16);
    refresh();
}

SmsCodeButton::~SmsCodeButton()
{
    m_timer.cancel();
}

void SmsCodeButton::setSending(bool sending)
{
    m_sending = sending;
    refresh();
}

void SmsCodeButton::startCountdown(int seconds)
{
    m_timer.cancel();
    m_remaining = seconds;
    refresh();
    emit remainingChanged(m_remaining);
    if (m_remaining > 0)
        m_timer = m_clock->singleShot(std::chrono::seconds(1), [this] { tick(); });
}

void SmsCodeButton::tick()
{
    m_remaining = std::max(0, m_remaining - 1);
    refresh();
    emit remainingChanged(m_remaining);
    if (m_remaining > 0)
        m_timer = m_clock->singleShot(std::chrono::seconds(1), [this] { tick(); });
}

void SmsCodeButton::refresh()
{
    const QString label =
        m_remaining > 0 ? QString::number(m_remaining) + QLatin1Char('s') : idleText();
    setText(label);
    setEnabled(m_remaining == 0 && !m_sending);
}

} // namespace orvat
