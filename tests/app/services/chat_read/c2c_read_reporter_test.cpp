// The read reporter of a private chat: bursts of requests become one report
// per 150 ms, never two at once, and failures wait for the next request.

#include "app/services/chat_read/c2c_read_reporter.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// A report can fail in two ways, by returning false or by throwing, and the reporter has to treat
// both alike.
enum class Outcome { succeed, answerFalse, fail };

class C2cReadReporterTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    bool allowed = true;
    Outcome outcome = Outcome::succeed;
    // How long each report takes on the virtual clock.
    std::chrono::milliseconds reportTakes = 0ms;
    // Virtual milliseconds at which each report started and ended.
    QList<qint64> started;
    QList<qint64> ended;
    int running = 0;
    int mostAtOnce = 0;
    // Declared last so that it is destroyed first, while the members its callbacks use still
    // exist.
    std::unique_ptr<C2cReadReporter> reporter = std::make_unique<C2cReadReporter>(
        clock, [this] { return allowed; }, [this] { return report(this); });

    // A static coroutine that takes the fixture as a parameter keeps the pointer in its own frame,
    // so it does not depend on the callback's lambda staying alive while the report sleeps.
    static QCoro::Task<bool> report(C2cReadReporterTest *self)
    {
        self->started.append(self->now());
        // Counted before the first suspension, so a second report that started during the sleep
        // would raise the maximum to 2.
        self->mostAtOnce = std::max(self->mostAtOnce, ++self->running);
        if (self->reportTakes > 0ms)
            co_await self->clock->sleep(self->reportTakes);
        --self->running;
        self->ended.append(self->now());
        if (self->outcome == Outcome::fail)
            throw std::runtime_error("report refused");
        co_return self->outcome == Outcome::succeed;
    }

    qint64 now() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock->monotonic()).count();
    }
    void advance(std::chrono::milliseconds by) { advanceClock(*clock, by); }
};

TEST_F(C2cReadReporterTest, TenRequestsWithinAHundredMillisecondsMakeOneReport)
{
    for (int i = 0; i < 10; ++i) {
        reporter->request();
        advance(10ms);
    }
    advance(2s);

    // The requests come at 0, 10, ... 90 ms. The first one starts the 150 ms wait and the others
    // do not restart it; otherwise the report would start at 240.
    EXPECT_EQ(started, QList<qint64>{150});
}

TEST_F(C2cReadReporterTest, RequestsDuringAReportMakeExactlyOneMoreAfterIt)
{
    reportTakes = 400ms;
    reporter->request();
    advance(200ms); // the report runs from 150 to 550
    reporter->request();
    advance(100ms);
    reporter->request();
    advance(5s);

    // The requests at 200 and 300 fall into the running report and are merged. Their wait starts
    // when it ends, at 550, so the next report begins at 700.
    EXPECT_EQ(started, (QList<qint64>{150, 700}));
    EXPECT_EQ(mostAtOnce, 1);
}

TEST_F(C2cReadReporterTest, AReportThatIsNotAllowedWaitsForAWake)
{
    allowed = false;
    reporter->request();
    advance(1s);
    EXPECT_TRUE(started.isEmpty());

    allowed = true;
    reporter->wake();
    advance(1s);
    // The request made at 0 is kept while reporting is forbidden. The wake at 1000 starts a full
    // wait, hence 1150.
    EXPECT_EQ(started, QList<qint64>{1150});
}

TEST_F(C2cReadReporterTest, ReportingForbiddenWhenTheTimerEndsSendsNothingUntilWoken)
{
    reporter->request();
    advance(100ms);
    // Permission is withdrawn at 100 ms, with the timer already running, so it must be checked
    // again when the timer ends at 150.
    allowed = false;
    advance(1s);
    EXPECT_TRUE(started.isEmpty());

    allowed = true;
    reporter->wake();
    advance(150ms);
    EXPECT_EQ(started.size(), 1);
}

TEST_F(C2cReadReporterTest, AFailedReportIsRetriedByTheNextRequestOnly)
{
    for (const Outcome failure : {Outcome::answerFalse, Outcome::fail}) {
        SCOPED_TRACE(int(failure));
        started.clear();
        outcome = failure;
        reporter->request();
        advance(5s);
        // Five idle seconds bring no retry; the failure waits for the next request.
        EXPECT_EQ(started.size(), 1);

        outcome = Outcome::succeed;
        reporter->request();
        advance(150ms);
        EXPECT_EQ(started.size(), 2);
        advance(5s);
        EXPECT_EQ(started.size(), 2);
    }
}

TEST_F(C2cReadReporterTest, AFailedReportWithARequestDuringItIsRetriedAtOnce)
{
    outcome = Outcome::fail;
    reportTakes = 400ms;
    reporter->request();
    advance(300ms);
    reporter->request();
    advance(500ms); // the first fails at 550
    // The outcome is read when a report ends. The second one runs from 700 to 1100, so this change
    // at 800 still makes it succeed.
    outcome = Outcome::succeed;
    advance(5s);

    EXPECT_EQ(started, (QList<qint64>{150, 700}));
}

TEST_F(C2cReadReporterTest, DisposeCancelsTheWaitingReportAndIgnoresLaterRequests)
{
    reporter->request();
    advance(100ms);
    reporter->dispose();
    reporter->request();
    reporter->wake();
    advance(5s);

    EXPECT_TRUE(started.isEmpty());
    // The timer itself must be gone, not merely have its effect ignored.
    EXPECT_EQ(clock->pendingTimers(), 0);
}

TEST_F(C2cReadReporterTest, ARunningReportIsNotFollowedUpOnceDisposed)
{
    reportTakes = 400ms;
    reporter->request();
    advance(200ms);
    reporter->request();
    // Destroys the reporter at 200 ms, in the middle of the report. The report still ends at 550,
    // but the request waiting behind it is dropped.
    reporter.reset();
    advance(5s);

    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(ended.size(), 1);
}

} // namespace
