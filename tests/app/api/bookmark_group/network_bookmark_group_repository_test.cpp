/*
 * Runs NetworkBookmarkGroupRepository against the fixture's scripted server. Each test sets up a
 * reply for a method and path, runs the repository's task, and then checks either the decoded
 * value or the ApiException with the FormatException it carries as its cause. Tests about outgoing
 * data also look at the requests the server recorded. Replies set with enqueue are used for one
 * request, while those set with on keep answering a route.
 */
#include "app/api/bookmark_group/network_bookmark_group_repository.h"
#include "app/core/errors/api_exception.h"
#include "tests/app/api/im/rest_fixture.h"

#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

using BookmarkGroupRepositoryTest = ImRestTest;

const QString kGroups = QStringLiteral("/api/v1/me/bookmark-groups");
const QString kCommands = QStringLiteral("/api/v1/me/bookmark-groups/commands");

// Builds a complete snapshot with two adjustable fields: the revision lets a test tell one reply
// from another, and the group limit lets it spoil an otherwise acceptable body.
Json snapshot(qint64 revision, int groupLimit = 20)
{
    return {{"groups", Json::array({{{"id", "g1"}, {"name", "旅行"}, {"count", 2}}})},
            {"revision", revision},
            {"group_limit", groupLimit},
            {"can_reorder", true},
            {"management_notice", nullptr},
            {"ungrouped_count", 5},
            {"total_count", 1}};
}

TEST_F(BookmarkGroupRepositoryTest, TheSnapshotIsReadStrictly)
{
    NetworkBookmarkGroupRepository repository(client);
    server.enqueue("GET", kGroups, FakeReply::envelope(snapshot(3)));
    const BookmarkGroupsSnapshot read = runTask(repository.listGroups());
    EXPECT_EQ(read.revision, 3);
    EXPECT_EQ(read.groups.first().name, QStringLiteral("旅行"));

    // Differs from the accepted reply only in group_limit, 10 instead of 20, so the refusal can
    // come from nothing else.
    server.enqueue("GET", kGroups, FakeReply::envelope(snapshot(3, 10)));
    const auto refused = failureOf<ApiException>(repository.listGroups());
    EXPECT_EQ(refused.type(), ApiExceptionType::invalidResponse);
    // The exception itself carries a general message about malformed data; the specific reason is
    // found only in its cause.
    EXPECT_EQ(refused.message(), QStringLiteral("服务器返回数据格式异常"));
    // An assertion rather than an expectation, because the next statement dereferences the cause
    // and must not run on null.
    ASSERT_TRUE(refused.causeAs<FormatException>());
    EXPECT_EQ(refused.causeAs<FormatException>()->message(),
              QStringLiteral("收藏分组响应不完整，请重新读取"));
}

TEST_F(BookmarkGroupRepositoryTest, ACommandGoesOutAsItsEightKeyBodyAndItsOutcomeComesBack)
{
    // The result has revision 4 while the command is built with 3, so the check on the outcome
    // cannot pass by echoing the command's number.
    server.on("POST", kCommands,
              FakeReply::envelope({{"operation_id", "op-1"},
                                   {"kind", "move_bookmark"},
                                   {"state", "succeeded"},
                                   {"result", snapshot(4)},
                                   {"error_symbol", nullptr}}));
    NetworkBookmarkGroupRepository repository(client);
    const auto command = BookmarkGroupCommand::moveBookmark(QStringLiteral("op-1"), 3,
                                                            QStringLiteral("15"), std::nullopt);
    const BookmarkGroupOperation outcome = runTask(repository.execute(command));
    EXPECT_EQ(outcome.state, BookmarkOperationState::succeeded);
    EXPECT_EQ(outcome.result->revision, 4);

    const auto requests = server.requestsTo("POST", kCommands);
    ASSERT_EQ(requests.size(), 1);
    // Ties the sent body byte for byte to the command's own toJson, so extra fields or a different
    // serialization on the way out would fail here.
    EXPECT_EQ(requests[0].body, toJsonBytes(command.toJson()));

    // This queued reply is served ahead of the standing one for the same route. An unrecognised
    // state has to raise an error instead of falling back to some known state.
    server.enqueue("POST", kCommands,
                   FakeReply::envelope({{"operation_id", "op-1"}, {"state", "done"}}));
    const auto unknownState = failureOf<ApiException>(repository.execute(command));
    EXPECT_EQ(unknownState.type(), ApiExceptionType::invalidResponse);
    EXPECT_EQ(unknownState.causeAs<FormatException>()->message(), QStringLiteral("未知的操作状态"));
}

// The ids contain a slash and a question mark on purpose. Sent unescaped, "a/b?c" would split into
// two path segments and start a query, reaching a different route.
TEST_F(BookmarkGroupRepositoryTest, IdsTravelAsOneEncodedPathSegment)
{
    NetworkBookmarkGroupRepository repository(client);
    // The routes as the server reads the paths back.
    const auto routeOf = [](const char *rawPath) {
        // The host is there only to form a complete URL, and path() drops it again. Deriving the
        // key through QUrl keeps it in the form QUrl gives a parsed request path.
        return QUrl(QStringLiteral("http://h") + QString::fromLatin1(rawPath), QUrl::StrictMode)
            .path();
    };
    server.on("GET", routeOf("/api/v1/membership/operations/a%2Fb%3Fc"),
              FakeReply::envelope({{"operation_id", "a/b?c"}, {"state", "not_found"}}));
    server.on("GET", routeOf("/api/v1/me/bookmarks/1%2F2/status"),
              FakeReply::envelope({{"post_id", "1/2"}, {"bookmarked", true}, {"group_id", "g1"}}));

    // An operation the server does not know is an ordinary result with its own state, not an
    // exception.
    EXPECT_EQ(runTask(repository.readOperation(QStringLiteral("a/b?c"))).state,
              BookmarkOperationState::notFound);
    EXPECT_EQ(runTask(repository.readBookmark(QStringLiteral("1/2"))),
              (BookmarkRelation{QStringLiteral("1/2"), true, QStringLiteral("g1")}));
    // The raw paths are compared because a decoded path can no longer show whether a slash was
    // escaped. The recorded order follows the two calls above.
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].rawPath,
              QStringLiteral("/api/v1/membership/operations/a%2Fb%3Fc"));
    EXPECT_EQ(server.requests()[1].rawPath, QStringLiteral("/api/v1/me/bookmarks/1%2F2/status"));
}

const QString kBookmarks = QStringLiteral("/api/v1/me/bookmarks");
const QString kUnavailable = QStringLiteral("/api/v1/me/bookmarks/unavailable");

// The cursor is a Json value rather than a string so that callers can also pass null.
Json postPage(bool hasMore, Json cursor)
{
    return {{"items", Json::array({{{"id", 7}, {"content", "hello"}}})},
            {"has_more", hasMore},
            {"next_cursor", std::move(cursor)}};
}

// The id "all" is never sent: it yields a query without group_id. "ungrouped" goes out like any
// real group id. Both list endpoints must build the same query from the same arguments.
TEST_F(BookmarkGroupRepositoryTest, ListsSendTheGroupUnlessItIsTheAllView)
{
    NetworkBookmarkGroupRepository repository(client);
    server.on("GET", kBookmarks, FakeReply::envelope(postPage(false, nullptr)));
    server.on("GET", kUnavailable,
              FakeReply::envelope({{"items", Json::array()}, {"has_more", false}}));
    struct Case
    {
        QString groupId;
        std::optional<QString> cursor;
        // Written decoded and with keys in alphabetical order, to match what the sorted helper
        // returns.
        QString expectedQuery;
    };
    const Case cases[] = {
        {QStringLiteral("all"), std::nullopt, QStringLiteral("limit=20")},
        {QStringLiteral("all"), QStringLiteral("c2"), QStringLiteral("cursor=c2&limit=20")},
        {QStringLiteral("ungrouped"), std::nullopt, QStringLiteral("group_id=ungrouped&limit=20")},
        {QStringLiteral("g 1"), QStringLiteral("c3"),
         QStringLiteral("cursor=c3&group_id=g 1&limit=20")},
    };
    // Query items compared without order: the client's order is its own.
    const auto sorted = [](const QUrlQuery &query) {
        // Full decoding turns the escaped space in "g 1" back into a plain one, so the expected
        // text stays readable. Sorting then orders the pairs by key.
        auto items = query.queryItems(QUrl::FullyDecoded);
        std::sort(items.begin(), items.end());
        QStringList parts;
        for (const auto &[key, value] : items)
            parts.append(key + QLatin1Char('=') + value);
        return parts.join(QLatin1Char('&'));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.groupId.toStdString());
        const auto page = runTask(repository.listBookmarks(c.groupId, c.cursor));
        ASSERT_EQ(page.items.size(), 1);
        EXPECT_EQ(page.items.first().id, 7);
        runTask(repository.listUnavailable(c.groupId, c.cursor));
        // Requests pile up across the rows, so only the last one on each path belongs to the
        // current case.
        EXPECT_EQ(sorted(server.requestsTo("GET", kBookmarks).last().query), c.expectedQuery);
        EXPECT_EQ(sorted(server.requestsTo("GET", kUnavailable).last().query), c.expectedQuery);
    }
}

TEST_F(BookmarkGroupRepositoryTest, BookmarkPagesAreReadStrictly)
{
    NetworkBookmarkGroupRepository repository(client);
    struct Case
    {
        const char *name;
        Json data;
        QString cause; // empty: decodes
    };
    // A further page requires a non-empty cursor, so both "" and null are refused when has_more is
    // true. With has_more false the cursor is not needed, but one that arrives is kept. The number
    // 1 is not accepted as true.
    const Case postCases[] = {
        {"more with a cursor", postPage(true, "c2"), {}},
        {"no more keeps its cursor", postPage(false, "c2"), {}},
        {"more with an empty cursor", postPage(true, ""), QStringLiteral("分页游标缺失")},
        {"more without a cursor", postPage(true, nullptr), QStringLiteral("分页游标缺失")},
        {"has_more as 1",
         {{"items", Json::array()}, {"has_more", 1}, {"next_cursor", "c"}},
         QStringLiteral("响应 data 必须是布尔值")},
        {"no items", {{"has_more", false}}, QStringLiteral("列表缺失")},
    };
    for (const Case &c : postCases) {
        SCOPED_TRACE(c.name);
        server.enqueue("GET", kBookmarks, FakeReply::envelope(c.data));
        if (c.cause.isEmpty()) {
            const auto page = runTask(repository.listBookmarks(QStringLiteral("g1"), {}));
            // Both rows that decode use "c2"; a new decoding row with another cursor would need
            // its own expected value.
            EXPECT_EQ(page.nextCursor, QStringLiteral("c2"));
            continue;
        }
        const auto failure =
            failureOf<ApiException>(repository.listBookmarks(QStringLiteral("g1"), {}));
        EXPECT_EQ(failure.type(), ApiExceptionType::invalidResponse);
        ASSERT_TRUE(failure.causeAs<FormatException>());
        EXPECT_EQ(failure.causeAs<FormatException>()->message(), c.cause);
    }

    // Wraps one item in a valid last page, so a refusal below can only come from that item.
    const auto unavailablePage = [](Json item) {
        return Json{{"items", Json::array({std::move(item)})}, {"has_more", false}};
    };
    server.enqueue("GET", kUnavailable,
                   FakeReply::envelope(unavailablePage(
                       {{"unavailable", true}, {"post_id", "9"}, {"group_id", "g1"}})));
    EXPECT_EQ(runTask(repository.listUnavailable(QStringLiteral("g1"), {})).items,
              (QList<UnavailableBookmark>{{QStringLiteral("9"), QStringLiteral("g1")}}));
    // The flag has to be the JSON value true. False, 1 and null all give the same cause, and a
    // single bad item makes the whole page fail.
    for (const Json &flag : {Json(false), Json(1), Json(nullptr)}) {
        server.enqueue(
            "GET", kUnavailable,
            FakeReply::envelope(unavailablePage({{"unavailable", flag}, {"post_id", "9"}})));
        const auto failure =
            failureOf<ApiException>(repository.listUnavailable(QStringLiteral("g1"), {}));
        ASSERT_TRUE(failure.causeAs<FormatException>());
        EXPECT_EQ(failure.causeAs<FormatException>()->message(),
                  QStringLiteral("失效收藏标识缺失"));
    }
}

// The returned bool is the opposite of is_bookmarked: false in the reply gives true, meaning
// removed. A reply that the bookmark still exists is a valid answer and gives false without an
// exception.
TEST_F(BookmarkGroupRepositoryTest, ARemovalIsDoneOnlyWhenTheServiceSaysTheBookmarkIsGone)
{
    NetworkBookmarkGroupRepository repository(client);
    const QString path = QStringLiteral("/api/v1/posts/15/bookmark");
    server.enqueue("DELETE", path, FakeReply::envelope({{"is_bookmarked", false}}));
    EXPECT_TRUE(runTask(repository.unfavorite(QStringLiteral("15"))));
    server.enqueue("DELETE", path, FakeReply::envelope({{"is_bookmarked", true}}));
    EXPECT_FALSE(runTask(repository.unfavorite(QStringLiteral("15"))));
    // Anything but a JSON boolean is no answer at all.
    server.enqueue("DELETE", path, FakeReply::envelope({{"is_bookmarked", "false"}}));
    const auto failure = failureOf<ApiException>(repository.unfavorite(QStringLiteral("15")));
    EXPECT_EQ(failure.type(), ApiExceptionType::invalidResponse);
    // Three calls must leave exactly three requests, so the unreadable reply has not caused a
    // repeated DELETE.
    EXPECT_EQ(server.requestsTo("DELETE", path).size(), 3);
}

} // namespace
