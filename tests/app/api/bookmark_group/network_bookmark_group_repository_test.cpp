#include "app/api/bookmark_group/network_bookmark_group_repository.h"
#include "app/core/errors/api_exception.h"
#include "tests/app/api/im/rest_fixture.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

using BookmarkGroupRepositoryTest = ImRestTest;

const QString kGroups = QStringLiteral("/api/v1/me/bookmark-groups");
const QString kCommands = QStringLiteral("/api/v1/me/bookmark-groups/commands");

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

    server.enqueue("GET", kGroups, FakeReply::envelope(snapshot(3, 10)));
    const auto refused = failureOf<ApiException>(repository.listGroups());
    EXPECT_EQ(refused.type(), ApiExceptionType::invalidResponse);
    EXPECT_EQ(refused.message(), QStringLiteral("服务器返回数据格式异常"));
    ASSERT_TRUE(refused.causeAs<FormatException>());
    EXPECT_EQ(refused.causeAs<FormatException>()->message(),
              QStringLiteral("收藏分组响应不完整，请重新读取"));
}

TEST_F(BookmarkGroupRepositoryTest, ACommandGoesOutAsItsEightKeyBodyAndItsOutcomeComesBack)
{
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
    EXPECT_EQ(requests[0].body, toJsonBytes(command.toJson()));

    server.enqueue("POST", kCommands,
                   FakeReply::envelope({{"operation_id", "op-1"}, {"state", "done"}}));
    const auto unknownState = failureOf<ApiException>(repository.execute(command));
    EXPECT_EQ(unknownState.type(), ApiExceptionType::invalidResponse);
    EXPECT_EQ(unknownState.causeAs<FormatException>()->message(), QStringLiteral("未知的操作状态"));
}

TEST_F(BookmarkGroupRepositoryTest, IdsTravelAsOneEncodedPathSegment)
{
    NetworkBookmarkGroupRepository repository(client);
    // The routes as the server reads the paths back.
    const auto routeOf = [](const char *rawPath) {
        return QUrl(QStringLiteral("http://h") + QString::fromLatin1(rawPath), QUrl::StrictMode)
            .path();
    };
    server.on("GET", routeOf("/api/v1/membership/operations/a%2Fb%3Fc"),
              FakeReply::envelope({{"operation_id", "a/b?c"}, {"state", "not_found"}}));
    server.on("GET", routeOf("/api/v1/me/bookmarks/1%2F2/status"),
              FakeReply::envelope({{"post_id", "1/2"}, {"bookmarked", true}, {"group_id", "g1"}}));

    EXPECT_EQ(runTask(repository.readOperation(QStringLiteral("a/b?c"))).state,
              BookmarkOperationState::notFound);
    EXPECT_EQ(runTask(repository.readBookmark(QStringLiteral("1/2"))),
              (BookmarkRelation{QStringLiteral("1/2"), true, QStringLiteral("g1")}));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].rawPath,
              QStringLiteral("/api/v1/membership/operations/a%2Fb%3Fc"));
    EXPECT_EQ(server.requests()[1].rawPath, QStringLiteral("/api/v1/me/bookmarks/1%2F2/status"));
}

} // namespace
