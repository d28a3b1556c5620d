/*
 * Checks that group summaries stored for an account, and the group change marks held in memory, go
 * away when that account leaves. The fixture fills the summary cache for accounts 42 and 43, so
 * each test can show that 42 is emptied while 43 is untouched. One test runs the sign-out steps of
 * the account registry by hand; the other only clears the session and relies on the app-wide
 * listeners to react.
 */
#include "app/api/chat_group/group_summary_cache.h"
#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/main/app_wide_services.h"
#include "app/main/app_wiring.h"
#include "app/services/chat_group/chat_group_membership_refresh.h"
#include "app/session/account_state_registry.h"
#include "app/session/session_store.h"
#include "joined_app_test.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Hands a test the Ref a sign-out step gets.
inline const Provider<Ref> stepRefProvider([](Ref &ref) { return ref; });

// A filled account has one entry for each of these tabs, so its full count is 3.
constexpr GroupSummaryTab kTabs[] = {GroupSummaryTab::joined, GroupSummaryTab::managed,
                                     GroupSummaryTab::recommended};

class ChatGroupWiringTest : public JoinedAppTest
{
protected:
    ChatGroupWiringTest()
    {
        cache = container->read(groupSummaryCacheProvider);
        for (const QString &account : {QStringLiteral("42"), QStringLiteral("43")})
            for (const GroupSummaryTab tab : kTabs)
                runTask(cache->write(account, tab, {ChatGroupSummary()}));
    }

    // Looks for the raw keys in the preferences instead of reading through the cache, so an entry
    // counts as gone only when its key is.
    int entriesOf(const QString &account)
    {
        int count = 0;
        for (const GroupSummaryTab tab : kTabs)
            count += preferences.contains(cache->entryKey(account, tab)) ? 1 : 0;
        return count;
    }

    std::shared_ptr<GroupSummaryCache> cache;
};

TEST_F(ChatGroupWiringTest, TheSignOutClearsTheAccountsGroupSummariesAndCounters)
{
    // Keeps a listener on the marks for the whole test, from the change below to the last check.
    const ProviderSubscription held =
        container->listen(chatGroupMembershipRefreshProvider, [](const auto &...) {});
    container->read(chatGroupMembershipRefreshProvider.notifier()).markGroupChanged(12);
    ASSERT_FALSE(container->read(chatGroupMembershipRefreshProvider).isEmpty());

    const Ref ref = container->read(stepRefProvider);
    const auto registry = container->read(accountStateRegistryProvider);
    // Clearing stored data is asynchronous and comes back as tasks. Each is run to its end before
    // the state in memory is invalidated and the results are checked.
    for (QCoro::Task<> &clearing : registry->startCacheClearings(ref, 42))
        runTask(std::move(clearing));
    registry->invalidateAccountState(ref);

    EXPECT_EQ(entriesOf(QStringLiteral("42")), 0);
    EXPECT_EQ(entriesOf(QStringLiteral("43")), 3);
    EXPECT_TRUE(container->read(chatGroupMembershipRefreshProvider).isEmpty());
}

TEST_F(ChatGroupWiringTest, TheAppWideServicesClearTheSummariesOfAnAccountThatLeaves)
{
    // The listeners work only while these subscriptions live, so they are kept until the test
    // ends.
    const std::vector<ProviderSubscription> services = listenAppWideServices(*container);
    container->read(sessionStoreProvider.notifier()).clear();
    // Clearing the session hands back no task to run, so the test polls for the result.
    ASSERT_TRUE(waitUntil([this] { return entriesOf(QStringLiteral("42")) == 0; }));
    EXPECT_EQ(entriesOf(QStringLiteral("43")), 3);
}

} // namespace
