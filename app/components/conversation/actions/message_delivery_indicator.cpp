/*
 * Chooses the text for a message's delivery state and times when the sending text may appear.
 * track() starts one timer per identity in sending; when it fires, the entry stays in the hash
 * marked as due and the owner is called. isSendingLabelDue() then gives the flag that text()
 * takes.
 */
#include "message_delivery_indicator.h"

#include "framework/async/clock.h"

#include <chrono>
#include <utility>

namespace orvat {

QString MessageDeliveryIndicator::text(ImMessageDeliveryState state, bool sendingLabelDue)
{
    switch (state) {
    case ImMessageDeliveryState::sending:
        return sendingLabelDue ? QStringLiteral("发送中…") : QString();
    case ImMessageDeliveryState::sent:
        return {};
    case ImMessageDeliveryState::failed:
        return QStringLiteral("发送失败");
    case ImMessageDeliveryState::unknown:
        break;
    }
    // Sits after the switch so that a value outside the listed states also reads as awaiting
    // confirmation.
    return QStringLiteral("发送结果待确认");
}

MessageDeliveryIndicatorTimers::MessageDeliveryIndicatorTimers(
    Clock *clock, std::function<void(const QString &)> due)
    : m_clock(clock)
    , m_due(std::move(due))
{}

MessageDeliveryIndicatorTimers::~MessageDeliveryIndicatorTimers()
{
    // The timer callbacks capture this object, so none may fire after it is gone.
    for (const Entry &entry : std::as_const(m_sending))
        entry.timer.cancel();
}

void MessageDeliveryIndicatorTimers::setClock(Clock *clock)
{
    // Affects later timers only; those already running stay with the clock that started them.
    m_clock = clock;
}

void MessageDeliveryIndicatorTimers::track(const QString &identity, ImMessageDeliveryState state)
{
    if (state != ImMessageDeliveryState::sending) {
        const auto it = m_sending.find(identity);
        if (it != m_sending.end()) {
            it->timer.cancel();
            m_sending.erase(it);
        }
        return;
    }
    // Repeated reports of sending do not restart the delay. Without a clock no entry is made, so a
    // later call can still start one.
    if (m_sending.contains(identity) || !m_clock)
        return;
    Entry &entry = m_sending[identity];
    entry.timer = m_clock->singleShot(
        std::chrono::milliseconds(MessageDeliveryIndicator::sendingLabelDelayMs), [this, identity] {
            // Looked up again by identity, since the hash may have moved or dropped the entry
            // since the timer started.
            const auto it = m_sending.find(identity);
            if (it == m_sending.end())
                return;
            // Set before the callback, so a repaint made from it already sees the label as due.
            it->due = true;
            if (m_due)
                m_due(identity);
        });
}

void MessageDeliveryIndicatorTimers::retainOnly(const QSet<QString> &identities)
{
    for (auto it = m_sending.begin(); it != m_sending.end();) {
        if (identities.contains(it.key()))
            ++it;
        else {
            it->timer.cancel();
            it = m_sending.erase(it);
        }
    }
}

bool MessageDeliveryIndicatorTimers::isSendingLabelDue(const QString &identity) const
{
    const auto it = m_sending.constFind(identity);
    return it != m_sending.cend() && it->due;
}

int MessageDeliveryIndicatorTimers::pendingCount() const
{
    int count = 0;
    for (const Entry &entry : m_sending)
        count += entry.due ? 0 : 1;
    return count;
}

} // namespace orvat
