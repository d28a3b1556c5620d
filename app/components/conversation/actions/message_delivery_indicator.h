#pragma once

#include "app/models/im/im_message_enums.h"
#include "framework/async/timer_handle.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>

namespace orvat {

class Clock;

// What the delivery state of an own message shows beside it. The timeline
// paints it; MessageDeliveryIndicatorTimers says when "发送中…" is due.
struct MessageDeliveryIndicator
{
    static constexpr int sendingLabelDelayMs = 500;

    // "发送中…" (only once due), "发送失败", "发送结果待确认", or "" (takes no room).
    static QString text(ImMessageDeliveryState state, bool sendingLabelDue);
    // Only a failed message with somewhere to send a retry reacts to a tap.
    static bool isTappable(ImMessageDeliveryState state, bool hasRetry)
    {
        return state == ImMessageDeliveryState::failed && hasRetry;
    }
};

// The sending label's due times, one per message identity: a message that
// enters sending (first seen so, or changed to it) gets its label 500 ms
// later, so a quick send never flashes it; leaving sending cancels.
class MessageDeliveryIndicatorTimers
{
public:
    // `due` runs when a label falls due (the owner repaints).
    MessageDeliveryIndicatorTimers(Clock *clock, std::function<void(const QString &identity)> due);
    ~MessageDeliveryIndicatorTimers();

    MessageDeliveryIndicatorTimers(const MessageDeliveryIndicatorTimers &) = delete;
    MessageDeliveryIndicatorTimers &operator=(const MessageDeliveryIndicatorTimers &) = delete;

    void setClock(Clock *clock);
    // The state the message shows now.
    void track(const QString &identity, ImMessageDeliveryState state);
    // Forgets every identity not in `identities`.
    void retainOnly(const QSet<QString> &identities);
    bool isSendingLabelDue(const QString &identity) const;
    int pendingCount() const;

private:
    struct Entry
    {
        TimerHandle timer;
        bool due = false;
    };
    Clock *m_clock;
    std::function<void(const QString &)> m_due;
    QHash<QString, Entry> m_sending;
};

} // namespace orvat
