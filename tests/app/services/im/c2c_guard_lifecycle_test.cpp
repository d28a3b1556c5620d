#include "app/services/im/guards/c2c_guard_diagnostics.h"
#include "app/services/im/guards/c2c_guard_lifecycle.h"
#include "engine/app_lifecycle.h"
#include "framework/async/shared_task.h"
#include "tests/support/event_drain.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// A lifecycle over an operation the test finishes by hand.
class C2cGuardLifecycleTest : public ::testing::Test
{
protected:
    AppLifecycle app;
    bool ready = true;
    int runs = 0;
    std::shared_ptr<SharedTaskSource<void>> current;

    void SetUp() override { app.moveTo(AppLifecycleState::Resumed); }

    static QCoro::Task<> awaitSource(std::shared_ptr<SharedTaskSource<void>> source)
    {
        co_await source->task();
    }

    std::shared_ptr<C2cGuardLifecycle> make()
    {
        return C2cGuardLifecycle::create([this] { return ready; },
                                         [this] {
                                             ++runs;
                                             current = std::make_shared<SharedTaskSource<void>>();
                                             return awaitSource(current);
                                         },
                                         &app);
    }
};

TEST_F(C2cGuardLifecycleTest, RunsOnceOnStartAndSharesARunWithLaterResumes)
{
    const auto lifecycle = make();
    EXPECT_EQ(runs, 0) << "the first run waits for the next turn of the event loop";
    drainUntilIdle();
    ASSERT_EQ(runs, 1);

    app.moveTo(AppLifecycleState::Hidden);
    app.moveTo(AppLifecycleState::Resumed);
    app.moveTo(AppLifecycleState::Hidden);
    app.moveTo(AppLifecycleState::Resumed);
    EXPECT_EQ(runs, 1) << "two returns during a run start no second run";

    current->setError(std::make_exception_ptr(std::runtime_error("list failed")));
    EXPECT_FALSE(lifecycle->isRunning()) << "a failed run is swallowed and clears its slot";
    app.moveTo(AppLifecycleState::Hidden);
    app.moveTo(AppLifecycleState::Resumed);
    EXPECT_EQ(runs, 2);
    current->setDone();
}

TEST_F(C2cGuardLifecycleTest, AReturnBeforeTheFirstRunLeavesItToTheStartUpTurn)
{
    const auto lifecycle = make();
    app.moveTo(AppLifecycleState::Hidden);
    app.moveTo(AppLifecycleState::Resumed);
    EXPECT_EQ(runs, 0);
    drainUntilIdle();
    EXPECT_EQ(runs, 1);
    current->setDone();
}

TEST_F(C2cGuardLifecycleTest, NothingRunsInTheBackgroundUnreadyOrDisposed)
{
    app.moveTo(AppLifecycleState::Hidden);
    auto lifecycle = make();
    drainUntilIdle();
    EXPECT_EQ(runs, 0) << "started in the background";

    ready = false;
    app.moveTo(AppLifecycleState::Resumed);
    EXPECT_EQ(runs, 0) << "not signed in for the main shell";

    ready = true;
    lifecycle->dispose();
    app.moveTo(AppLifecycleState::Hidden);
    app.moveTo(AppLifecycleState::Resumed);
    EXPECT_EQ(runs, 0);
}

TEST(C2cGuardDiagnosticsTest, CountsPerDiagnosticAndWritesPendingJobsOnlyWhenChanged)
{
    QStringList lines;
    C2cGuardDiagnostics diagnostics([&lines](const QString &line) { lines.append(line); });
    diagnostics.record(C2cGuardDiagnostic::syncFailed);
    diagnostics.record(C2cGuardDiagnostic::syncFailed);
    diagnostics.record(C2cGuardDiagnostic::cleanupPaused);
    EXPECT_EQ(diagnostics.count(C2cGuardDiagnostic::syncFailed), 2);
    EXPECT_EQ(diagnostics.count(C2cGuardDiagnostic::syncSucceeded), 0);

    diagnostics.updatePending(3);
    diagnostics.updatePending(3);
    diagnostics.updatePending(-4);
    diagnostics.updatePending(0);
    EXPECT_EQ(lines, (QStringList{R"({"event":"syncFailed","count":1})",
                                  R"({"event":"syncFailed","count":2})",
                                  R"({"event":"cleanupPaused","count":1})",
                                  R"({"event":"pendingJobs","count":3})",
                                  R"({"event":"pendingJobs","count":0})"}));

    C2cGuardDiagnostics throwing([](const QString &) { throw std::runtime_error("log gone"); });
    EXPECT_NO_THROW(throwing.record(C2cGuardDiagnostic::syncSucceeded));
}

} // namespace
