// The search reads over a loopback service: the hot keywords as the entry
// shows them and the query of a results read.
#include "app/api/client/network_client_provider.h"
#include "app/api/search/search_repository.h"
#include "app/api/search/search_results_repository.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kHot = QStringLiteral("/api/v1/search/hot_keywords");
const QString kResults = QStringLiteral("/api/v1/search/results");

// One search setup per test. The constructor lists only the container, but members are built in
// declaration order, so the engine, clock and server already exist when the overrides read them.
// Destruction runs the other way: the container goes first, while what its providers point to is
// still alive. Keep the container declared last.
struct SearchWorld
{
    // The overrides put the loopback address, the virtual clock and a token snapshot in place
    // before anything is read from the container, so the repositories are built by their real
    // providers.
    SearchWorld()
        : container({engineMessengerProvider.overrideWithValue(engine.messenger()),
                     apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
                     clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                     initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                         AuthTokenSnapshot{QStringLiteral("t-7"), QStringLiteral("r-7"),
                                           QStringLiteral("entry_home"), QStringLiteral("7")}))})
    {}

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    ProviderContainer container;
};

TEST(SearchRepository, HotKeywordsAreTrimmedTextsWithoutBlanksInOrder)
{
    struct Case
    {
        json data;
        QStringList keywords;
    };
    // In the first case " 旅行 " loses its spaces, the empty text, the null and the blank text drop
    // out, and the number 12 becomes the text "12", leaving three keywords in their old order. The
    // other cases have the wrong shape: a text where the list belongs, a missing member, and an
    // array as the whole data. They give an empty list, not a failure.
    const Case cases[] = {
        {{{"keywords", {" 旅行 ", "", 12, nullptr, "  ", "咖啡"}}},
         {QStringLiteral("旅行"), QStringLiteral("12"), QStringLiteral("咖啡")}},
        {{{"keywords", "旅行"}}, {}},
        {{{"words", {"旅行"}}}, {}},
        {json::array({"旅行"}), {}},
    };
    for (const Case &c : cases) {
        // A fresh world for each case, so neither a standing reply nor a value kept by the
        // container carries over from the case before.
        SearchWorld w;
        w.server.on("GET", kHot, FakeReply::envelope(c.data));
        EXPECT_EQ(runTask(w.container.read(searchRepositoryProvider)->fetchHotKeywords()),
                  c.keywords)
            << c.data.dump();
    }
}

TEST(SearchResultsRepository, SendsKeywordScopeAndOnlyAFilledCursor)
{
    SearchWorld w;
    // This reply stands for both searches below. The second one asks for communities and still
    // gets content back, which does no harm because just its query is checked.
    w.server.on("GET", kResults,
                FakeReply::envelope({{"keyword", "旅行"},
                                     {"scope", "content"},
                                     {"contents", {{"items", json::array({{{"id", 3}}})}}}}));
    const auto repository = w.container.read(searchResultsRepositoryProvider);
    // The cursor here is a single space. It counts as not given, so the request must carry no
    // cursor item, as checked further down.
    const SearchResultsData first =
        runTask(repository->search(QStringLiteral("旅行"), SearchScope::content, QStringLiteral(" ")));
    ASSERT_TRUE(first.contents);
    EXPECT_EQ(first.contents->items.first().id, 3);
    runTask(repository->search(QStringLiteral("旅行"), SearchScope::communities,
                               QStringLiteral("c-2")));

    const auto sent = w.server.requestsTo("GET", kResults);
    ASSERT_EQ(sent.size(), 2);
    // Parsed into items rather than compared as one string, so the order of the parameters is left
    // open.
    const QUrlQuery plain(sent[0].rawQuery);
    // The keyword is compared after full decoding, so the check does not depend on how its
    // characters were escaped on the wire.
    EXPECT_EQ(plain.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded),
              QStringLiteral("旅行"));
    EXPECT_EQ(plain.queryItemValue(QStringLiteral("scope")), QStringLiteral("content"));
    EXPECT_FALSE(plain.hasQueryItem(QStringLiteral("cursor")));
    const QUrlQuery paged(sent[1].rawQuery);
    EXPECT_EQ(paged.queryItemValue(QStringLiteral("scope")), QStringLiteral("communities"));
    EXPECT_EQ(paged.queryItemValue(QStringLiteral("cursor")), QStringLiteral("c-2"));

    // Setting the route again replaces the standing reply, so the next search meets an error
    // envelope. Its message must reach the caller unchanged.
    w.server.on("GET", kResults, FakeReply::envelope(nullptr, 40001, QStringLiteral("关键词无效")));
    EXPECT_EQ(failureOf<ApiException>(
                  repository->search(QStringLiteral("旅行"), SearchScope::all, std::nullopt))
                  .message(),
              QStringLiteral("关键词无效"));
}

} // namespace
