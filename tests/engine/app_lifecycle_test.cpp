#include "engine/app_lifecycle.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvat;

namespace {
std::vector<AppLifecycleState> moves(AppLifecycle &lifecycle, AppLifecycleState target)
{
    std::vector<AppLifecycleState> seen;
    auto c = QObject::connect(&lifecycle, &AppLifecycle::stateChanged,
                              [&](AppLifecycleState s) { seen.push_back(s); });
    lifecycle.moveTo(target);
    QObject::disconnect(c);
    return seen;
}
} // namespace

TEST(AppLifecycle, MovesPassThroughEveryStateInBetween)
{
    using S = AppLifecycleState;
    AppLifecycle lifecycle;
    EXPECT_EQ(lifecycle.state(), S::Detached);

    EXPECT_EQ(moves(lifecycle, S::Resumed), (std::vector{S::Paused, S::Hidden, S::Inactive, S::Resumed}));
    EXPECT_EQ(moves(lifecycle, S::Paused), (std::vector{S::Inactive, S::Hidden, S::Paused}));
    EXPECT_EQ(moves(lifecycle, S::Inactive), (std::vector{S::Hidden, S::Inactive}));
    EXPECT_TRUE(moves(lifecycle, S::Inactive).empty());
}
