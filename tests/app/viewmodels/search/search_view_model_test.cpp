// The search entry's holder: hot keywords and the account's history, and
// what a search, a removal and clearing do to both.
#include "app/viewmodels/search/search_view_model.h"
#include "search_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kHot = QStringLiteral("/api/v1/search/hot_keywords");

class SearchViewModelTest : public ::testing::Test, public SearchFixture
{
protected:
    // Starts the holder by listening and returns its first settled state, be it a value or an
    // error. Uses EXPECT because ASSERT returns without a value and so does not compile in a
    // function that returns one. Replies must be set up before the call.
    AsyncValue<SearchViewState> loaded()
    {
        held = container->listen(searchViewModelProvider, [](const AsyncValue<SearchViewState> &) {});
        EXPECT_TRUE(waitUntil([&] { return !container->read(searchViewModelProvider).isLoading(); }));
        return container->read(searchViewModelProvider);
    }
    SearchViewModel &model() { return container->read(searchViewModelProvider.notifier()); }
    // Only for a holder that has a value; after a failed read use the state returned by loaded().
    SearchViewState value() { return container->read(searchViewModelProvider).value(); }

    // Kept as a member so that the holder stays listened to after loaded() returns. It is
    // destroyed before the container, which belongs to the base class.
    ProviderSubscription held;
};

TEST_F(SearchViewModelTest, ReadsHotKeywordsThenTheAccountsHistory)
{
    // The key ends in the account id. The fixture signs in as "7", so the entry stored for "8"
    // must not appear in the history. Both are written before the holder is started.
    runTask(preferences.setStringList(QStringLiteral("orvat_search_history_7"),
                                      QStringList{QStringLiteral("咖啡")}));
    runTask(preferences.setStringList(QStringLiteral("orvat_search_history_8"),
                                      QStringList{QStringLiteral("别人的")}));
    server.on("GET", kHot, FakeReply::envelope({{"keywords", {"旅行", "露营"}}}));
    const AsyncValue<SearchViewState> state = loaded();
    ASSERT_TRUE(state.hasValue());
    EXPECT_EQ(state.value().hotKeywords,
              (QStringList{QStringLiteral("旅行"), QStringLiteral("露营")}));
    EXPECT_EQ(state.value().history, QStringList{QStringLiteral("咖啡")});
    EXPECT_EQ(state.value().query, QString());
}

TEST_F(SearchViewModelTest, SearchesRemovalsAndClearingChangeTheHistoryShown)
{
    // No hot keywords, since this test is about the history alone.
    server.on("GET", kHot, FakeReply::envelope({{"keywords", json::array()}}));
    loaded();
    // Each search is trimmed and moved to the front without a repeat: first 旅行, then 咖啡 before it,
    // then 旅行 in front again. The blank search changes neither the history nor the query.
    runTask(model().submit(QStringLiteral("  旅行 ")));
    runTask(model().submit(QStringLiteral("咖啡")));
    runTask(model().submit(QStringLiteral("旅行")));
    runTask(model().submit(QStringLiteral("   ")));
    EXPECT_EQ(value().history, (QStringList{QStringLiteral("旅行"), QStringLiteral("咖啡")}));
    EXPECT_EQ(value().query, QStringLiteral("旅行"));
    // Typing changes the query only; nothing is added to the history until a submit.
    model().updateQuery(QStringLiteral("旅"));
    EXPECT_EQ(value().query, QStringLiteral("旅"));

    runTask(model().removeHistory(QStringLiteral("旅行")));
    EXPECT_EQ(value().history, QStringList{QStringLiteral("咖啡")});
    runTask(model().clearHistory());
    EXPECT_TRUE(value().history.isEmpty());
    // Clearing removes the stored key itself instead of leaving an empty list behind.
    EXPECT_FALSE(preferences.contains(QStringLiteral("orvat_search_history_7")));
}

TEST_F(SearchViewModelTest, AFailedReadIsTheHoldersErrorUntilARetry)
{
    // The queued failure is used up by the first read, and the standing reply then serves the
    // retry.
    server.enqueue("GET", kHot, FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500));
    server.on("GET", kHot, FakeReply::envelope({{"keywords", {"旅行"}}}));
    EXPECT_TRUE(loaded().hasError());
    model().updateQuery(QStringLiteral("ignored")); // no state: nothing happens
    // Invalidating is the retry: the holder is built again and sends a new request. The wait is
    // for a value, because the old error may be all there is at first.
    container->invalidate(searchViewModelProvider);
    ASSERT_TRUE(waitUntil([&] { return container->read(searchViewModelProvider).hasValue(); }));
    EXPECT_EQ(value().hotKeywords, QStringList{QStringLiteral("旅行")});
}

} // namespace
