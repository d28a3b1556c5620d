#include "framework/async/later_turn.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace orvat {
namespace {

TEST(LaterTurnTest, RunsOnceOnALaterTurnNotAtOnceAndLeavesNothingBehind)
{
    const qsizetype childrenBefore = QCoreApplication::instance()->children().size();
    int runs = 0;
    runOnLaterTurn([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(runs, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(QCoreApplication::instance()->children().size(), childrenBefore);
}

// The application ends without running its loop again, so the turn never
// comes: the work runs as the application goes, and may delete what it likes.
TEST(LaterTurnTest, RunsOnceWhenTheApplicationEndsBeforeItsTurn)
{
    QProcess probe;
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/later_turn_app_end_probe"));
    ASSERT_TRUE(probe.waitForStarted(10'000));
    const bool ended = probe.waitForFinished(60'000);
    if (!ended)
        probe.kill();
    ASSERT_TRUE(ended) << "the application's end hung";
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardOutput().constData();
}

} // namespace
} // namespace orvat
