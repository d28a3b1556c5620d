#include "framework/state/provider.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {
inline const StateProvider<int> counterProvider(1);
inline const Provider doubledProvider([](Ref &ref) { return ref.watch(counterProvider) * 2; });
} // namespace

TEST(ProviderBasics, DerivedValueFollowsState)
{
    ProviderContainer c;
    EXPECT_EQ(c.read(doubledProvider), 2);
    c.read(counterProvider.notifier()).setState(5);
    EXPECT_EQ(c.read(doubledProvider), 10);
}
