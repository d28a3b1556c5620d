/*
 * Checks the delivery label beside a message: which text a state gives, and the half-second delay
 * before a pending send is labelled. The fixture runs the timers on a virtual clock, so advance()
 * moves time without waiting. A test reports states through track(), and shown() joins the timers'
 * answer with the static text function, as a caller has to do.
 */
#include "app/components/conversation/actions/message_delivery_indicator.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QStringList>

using namespace orvat;
using namespace std::chrono_literals;

namespace {

class DeliveryIndicatorTimers : public test::VirtualClockTest
{
protected:
    QString shown(const QString &identity, ImMessageDeliveryState state)
    {
        return MessageDeliveryIndicator::text(state, timers.isSendingLabelDue(identity));
    }

    // Declared before the timers, whose callback appends to it, so it is built first and destroyed
    // last.
    QStringList dueJournal;
    MessageDeliveryIndicatorTimers timers{&clock,
                                          [this](const QString &id) { dueJournal.append(id); }};
};

TEST_F(DeliveryIndicatorTimers, ASendFinishingWithinHalfASecondNeverShowsSending)
{
    timers.track("a", ImMessageDeliveryState::sending);
    advance(499ms);
    EXPECT_EQ(shown("a", ImMessageDeliveryState::sending), QString());
    timers.track("a", ImMessageDeliveryState::sent);
    advance(1s);
    EXPECT_EQ(shown("a", ImMessageDeliveryState::sent), QString());
    // An empty journal after 1.5 s shows that the timer was cancelled, not that it fired unseen.
    EXPECT_TRUE(dueJournal.isEmpty());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(DeliveryIndicatorTimers, ASlowSendShowsSendingAfterHalfASecondAndReentryStartsAgain)
{
    timers.track("a", ImMessageDeliveryState::sending);
    advance(300ms);
    timers.track("a", ImMessageDeliveryState::sending); // repainted, still the same send
    // 300 + 200 = 500 ms since the first track(): repeating the same state must not restart the
    // delay.
    advance(200ms);
    EXPECT_EQ(shown("a", ImMessageDeliveryState::sending), QStringLiteral("发送中…"));
    EXPECT_EQ(dueJournal, QStringList{"a"});

    timers.track("a", ImMessageDeliveryState::failed);
    EXPECT_EQ(shown("a", ImMessageDeliveryState::failed), QStringLiteral("发送失败"));
    // Leaving the sending state forgot the old delay, so the retry waits its own 500 ms.
    timers.track("a", ImMessageDeliveryState::sending); // a retry
    EXPECT_EQ(shown("a", ImMessageDeliveryState::sending), QString());
    advance(500ms);
    EXPECT_EQ(shown("a", ImMessageDeliveryState::sending), QStringLiteral("发送中…"));
}

TEST_F(DeliveryIndicatorTimers, ForgottenMessagesCancelTheirTimers)
{
    timers.track("a", ImMessageDeliveryState::sending);
    timers.track("b", ImMessageDeliveryState::sending);
    // Messages not in the list lose their timers, so only "b" is due at 600 ms.
    timers.retainOnly({"b"});
    advance(600ms);
    EXPECT_EQ(dueJournal, QStringList{"b"});
    EXPECT_FALSE(timers.isSendingLabelDue("a"));
}

TEST(DeliveryIndicator, TextsAndTappability)
{
    EXPECT_EQ(MessageDeliveryIndicator::text(ImMessageDeliveryState::unknown, false),
              QStringLiteral("发送结果待确认"));
    EXPECT_EQ(MessageDeliveryIndicator::text(ImMessageDeliveryState::sent, true), QString());
    EXPECT_TRUE(MessageDeliveryIndicator::isTappable(ImMessageDeliveryState::failed, true));
    EXPECT_FALSE(MessageDeliveryIndicator::isTappable(ImMessageDeliveryState::failed, false));
    EXPECT_FALSE(MessageDeliveryIndicator::isTappable(ImMessageDeliveryState::unknown, true));
}

} // namespace
