/*
 * Checks the search for a group by its number and the two functions that word a failure and a
 * found group's status. The fixture joins a GroupNumberSearch to a repository on the scripted
 * service and to a flag that tells it whether the session is still the same. Tests hold a reply,
 * change something while the search waits, release the reply and then see whether the late answer
 * is dropped. The text functions need no service and are called directly.
 */
#include "app/api/chat_group/network_group_discovery_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/viewmodels/chat_group/group_number_search.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kSearch = QStringLiteral("/api/v1/chat-groups/search");

// One hit in the shape of the search answer; the id is what tests look for in result().
nlohmann::json found(qint64 id, const char *name)
{
    return {{"items", nlohmann::json::array({{{"id", id}, {"name", name}, {"member_count", 3}}})}};
}

class GroupNumberSearchTest : public ImRestTest
{
protected:
    // Stands for "the session is still the one that started the search". It is declared before
    // `search`, whose callback reads it through `this`.
    bool current = true;
    GroupNumberSearch search{std::make_shared<NetworkGroupDiscoveryRepository>(client),
                             [this] { return current; }};
};

TEST_F(GroupNumberSearchTest, TheNumberIsSearchedTrimmedAndInLowerCase)
{
    server.on("GET", kSearch, FakeReply::envelope(found(21, "读书会")));
    // Blanks at both ends and capitals are cleaned up before the check, so the request carries
    // group_a1b2c3d4.
    runTask(search.search(QStringLiteral("  GROUP_A1B2C3D4 ")));
    ASSERT_EQ(server.count("GET", kSearch), 1);
    EXPECT_EQ(server.requests().at(0).query.queryItemValue("group_code"), "group_a1b2c3d4");
    ASSERT_TRUE(search.result());
    EXPECT_EQ(search.result()->id, 21);
    EXPECT_FALSE(search.errorText());
    EXPECT_FALSE(search.isSearching());
}

TEST_F(GroupNumberSearchTest, AWrongNumberIsRefusedWithoutARequest)
{
    // A valid number is "group_" and eight letters or digits. These have seven, nine, no prefix, a
    // hyphen, a punctuation mark, nothing at all and a blank inside, which trimming does not
    // remove.
    for (const char *text : {"group_a1b2c3d", "group_a1b2c3d4e", "a1b2c3d4", "group-a1b2c3d4",
                             "group_a1b2c3d!", "", "group_ a1b2c3d4"}) {
        SCOPED_TRACE(text);
        runTask(search.search(QString::fromUtf8(text)));
        EXPECT_EQ(search.errorText(), GroupNumberSearch::wrongNumberText);
        EXPECT_FALSE(search.isSearching());
    }
    // Checked after the loop, so it covers all seven texts.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(GroupNumberSearchTest, EditingTheTextDropsTheAnswerOfTheSearchUnderWay)
{
    server.on("GET", kSearch, FakeReply::held());
    // The task is kept instead of spawned, so the test can later run this very search to its end.
    auto first = search.search(QStringLiteral("group_a1b2c3d4"));
    ASSERT_TRUE(waitUntil([&] { return (server.heldCount()) == (1); }));
    EXPECT_TRUE(search.isSearching());
    // A second search while one runs sends nothing.
    runTask(search.search(QStringLiteral("group_a1b2c3d4")));
    EXPECT_EQ(server.count("GET", kSearch), 1);

    // Gives up the running search at once, without waiting for its answer.
    search.textEdited();
    EXPECT_FALSE(search.isSearching()); // the button is free again
    server.release(FakeReply::envelope(found(21, "读书会")));
    // Finishing the old task makes sure that the late answer has been handled before the checks;
    // without this they could pass too early.
    runTask(std::move(first));
    EXPECT_FALSE(search.result());
    EXPECT_FALSE(search.errorText());
    EXPECT_FALSE(search.isSearching());
}

TEST_F(GroupNumberSearchTest, FailuresAndMissesSayWhatHappened)
{
    struct Case
    {
        const char *name;
        FakeReply reply;
        QString text;
    };
    // An empty list is a successful answer that still has to read as "not found", while a refusal
    // shows the service's own message.
    const std::vector<Case> cases = {
        {"nothing found", FakeReply::envelope({{"items", nlohmann::json::array()}}),
         GroupNumberSearch::notFoundText},
        {"refused", FakeReply::envelope(nullptr, 40301, QStringLiteral("该社群暂不可查看"), 403),
         QStringLiteral("该社群暂不可查看")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each reply serves one search. The same number can be searched again because the search
        // before it has ended.
        server.enqueue("GET", kSearch, c.reply);
        runTask(search.search(QStringLiteral("group_a1b2c3d4")));
        EXPECT_EQ(search.errorText(), c.text);
        EXPECT_FALSE(search.result());
    }
}

TEST_F(GroupNumberSearchTest, AnAnswerAfterTheSessionChangedIsNotShown)
{
    server.on("GET", kSearch, FakeReply::held());
    auto running = search.search(QStringLiteral("group_a1b2c3d4"));
    ASSERT_TRUE(waitUntil([&] { return (server.heldCount()) == (1); }));
    // Flipped between the request and its answer, so the flag has to be read again after the wait,
    // not only at the start.
    current = false;
    server.release(FakeReply::envelope(found(21, "读书会")));
    runTask(std::move(running));
    EXPECT_FALSE(search.result());
    EXPECT_FALSE(search.errorText());
    // Nor does a new search start.
    runTask(search.search(QStringLiteral("group_a1b2c3d4")));
    // Still the one request from above: with the flag false the search ends before sending.
    EXPECT_EQ(server.count("GET", kSearch), 1);
}

TEST(GroupNumberSearchFailureText, ConnectionTroubleReadsAsTheNetworkOthersKeepTheirOwnWords)
{
    // The function takes an exception_ptr, so each error is wrapped first; `auto` keeps its own
    // type for the rethrow.
    const auto text = [](auto error) {
        return groupNumberSearchFailureText(std::make_exception_ptr(error));
    };
    // Connection and timeout errors lose their own message to one common text; a server error
    // keeps its message.
    EXPECT_EQ(text(ApiException(ApiExceptionType::connection, QStringLiteral("连接失败"))),
              QStringLiteral("网络暂时不可用，请稍后重试"));
    EXPECT_EQ(text(ApiException(ApiExceptionType::timeout, QStringLiteral("请求超时"))),
              QStringLiteral("网络暂时不可用，请稍后重试"));
    EXPECT_EQ(text(ApiException(ApiExceptionType::server, QStringLiteral("服务繁忙"))),
              QStringLiteral("服务繁忙"));
    // An exception of another type gets the general text, so "boom" never reaches the user.
    EXPECT_EQ(text(std::runtime_error("boom")), QStringLiteral("暂时无法查找社群，请稍后重试"));
}

TEST(GroupNumberResultStatus, TheFirstMatchingRuleWins)
{
    // Sets only the four fields this test varies.
    const auto group = [](const char *membership, qint64 count, qint64 limit, const char *policy) {
        ChatGroupSummary g;
        g.membershipStatus = QString::fromUtf8(membership);
        g.memberCount = count;
        g.memberLimit = limit;
        g.joinPolicy = QString::fromUtf8(policy);
        return g;
    };
    struct Case
    {
        ChatGroupSummary group;
        const char *status;
    };
    // Membership is judged first, then the limit, then the join policy. A joined group at 200 of
    // 200 reads as joined, 201 of 200 still counts as full, and 500 with a limit of 0 goes on to
    // its policy. A policy without a text of its own points to the details.
    const std::vector<Case> cases = {
        {group("active", 200, 200, "approval"), "已加入"}, // joined and full
        {group("pending", 200, 200, "open"), "申请审核中"},
        {group("none", 200, 200, "open"), "群成员已满"},
        {group("none", 201, 200, "approval"), "群成员已满"},
        {group("none", 500, 0, "open"), "符合条件可加入，无需审核"}, // 0: no limit
        {group("none", 3, 200, "approval"), "入群需审核"},
        {group("none", 3, 200, "invite_only"), "入群规则请查看详情"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(groupNumberResultStatus(c.group), QString::fromUtf8(c.status)) << c.status;
}

} // namespace
