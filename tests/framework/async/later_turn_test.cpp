#include "framework/async/later_turn.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace orvat {
namespace {

TEST(LaterTurnTest, RunsOnceOnALaterTurnNotAtOnce)
{
    int runs = 0;
    runOnLaterTurn([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    QCoreApplication::sendPostedEvents(QCoreApplication::instance());
    EXPECT_EQ(runs, 1);
    QCoreApplication::removePostedEvents(QCoreApplication::instance());
    EXPECT_EQ(runs, 1);
}

// As when the application ends after its event loop: the turn never comes.
TEST(LaterTurnTest, RunsWhenItsTurnIsThrownAwayUnrun)
{
    int runs = 0;
    runOnLaterTurn([&] { ++runs; });
    QCoreApplication::removePostedEvents(QCoreApplication::instance());
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace orvat
