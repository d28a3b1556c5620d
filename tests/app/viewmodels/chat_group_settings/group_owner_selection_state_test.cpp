/*
 * Drives a GroupOwnerSelectionState for group 7 against the fake REST server and checks which
 * members it lists and how it pages, searches, retries and reacts to a session change. Replies for
 * the first read are set up before open(), because starting the state sends that read. A queued
 * reply serves one read, in order, and a reply set with on() answers once the queue is empty.
 * Tests about overlapping reads hold a reply and release it by hand, so the order of events is
 * fixed.
 */
#include "app/api/chat_group/network_chat_group_repository.h"
#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/viewmodels/chat_group_settings/group_owner_selection_state.h"
#include "tests/app/api/chat_group/group_rest_test.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

const QString kMembers = QStringLiteral("/api/v1/chat-groups/7/members");

Json member(qint64 userId, const char *role)
{
    return {{"user_id", userId},
            {"nickname", "成员" + std::to_string(userId)},
            {"role", role},
            {"status", "active"},
            {"version", 2}};
}

// With the defaults this is a last page: has_more is false and next_cursor is JSON null.
FakeReply page(Json items, bool hasMore = false, Json cursor = nullptr)
{
    return FakeReply::envelope(
        {{"items", std::move(items)}, {"has_more", hasMore}, {"next_cursor", std::move(cursor)}});
}

// Decodes percent escapes, so values compare as plain text. A missing key also gives an empty
// string, which is why absence is checked with hasQueryItem() instead.
QString queryOf(const RecordedRequest &request, const char *key)
{
    return request.query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

class GroupOwnerSelectionStateTest : public GroupRestTest
{
protected:
    void open()
    {
        state = std::make_unique<GroupOwnerSelectionState>(container, 7);
        state->start();
        settle();
    }
    void settle()
    {
        // A fatal assertion in a helper returns from the helper only: on a timeout the test is
        // marked failed, but its body goes on.
        ASSERT_TRUE(waitUntil([this] { return !state->loading(); }));
    }
    QList<qint64> listed() const
    {
        QList<qint64> ids;
        for (const ChatGroupMember &m : state->members())
            ids.append(m.userId);
        return ids;
    }
    QList<RecordedRequest> reads() const { return server.requestsTo("GET", kMembers); }

    // Belongs to the derived fixture, so it is destroyed before the members of the base class.
    std::unique_ptr<GroupOwnerSelectionState> state;
};

TEST_F(GroupOwnerSelectionStateTest, TheOwnerIsNeverListedAndAMemberOnTwoPagesOnce)
{
    server.enqueue("GET", kMembers,
                   page({member(1, "owner"), member(2, "admin"), member(3, "member")}, true, "c1"));
    // Page two repeats member 3 from page one, holds member 4 twice and brings the owner back, so
    // only one new row may appear.
    server.enqueue(
        "GET", kMembers,
        page({member(3, "member"), member(4, "member"), member(4, "member"), member(1, "owner")}));
    open();
    EXPECT_EQ(listed(), (QList<qint64>{2, 3}));
    EXPECT_EQ(state->footerText(), QStringLiteral("加载更多"));

    state->loadMore();
    settle();
    EXPECT_EQ(listed(), (QList<qint64>{2, 3, 4}));
    EXPECT_EQ(state->footer(), GroupOwnerSelectionState::Footer::allShown);
    EXPECT_EQ(state->footerText(), QStringLiteral("已展示全部成员"));

    const QList<RecordedRequest> sent = reads();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(queryOf(sent[0], "status"), QStringLiteral("active"));
    // The first read leaves cursor and keyword out altogether rather than sending them empty.
    EXPECT_FALSE(sent[0].query.hasQueryItem(QStringLiteral("cursor")));
    EXPECT_FALSE(sent[0].query.hasQueryItem(QStringLiteral("keyword")));
    EXPECT_EQ(queryOf(sent[1], "cursor"), QStringLiteral("c1"));
}

TEST_F(GroupOwnerSelectionStateTest, ACursorTheServerRepeatsEndsThePaging)
{
    server.enqueue("GET", kMembers, page({member(2, "member")}, true, "c1"));
    // The same cursor with spaces around it, and has_more still true: the state must see it as a
    // repeat of "c1" and stop, while still listing member 3.
    server.enqueue("GET", kMembers, page({member(3, "member")}, true, " c1 "));
    open();
    state->loadMore();
    settle();
    EXPECT_EQ(listed(), (QList<qint64>{2, 3}));
    EXPECT_FALSE(state->hasMore());
    EXPECT_EQ(state->footerText(), QStringLiteral("已展示全部成员"));

    // No settle() here: the call must not start a read at all, so loading() is checked at once.
    state->loadMore();
    EXPECT_FALSE(state->loading());
    EXPECT_EQ(reads().size(), 2) << "nothing more is asked for";
}

TEST_F(GroupOwnerSelectionStateTest, QuickTypingSearchesOnce300MsAfterTheLastKey)
{
    server.enqueue("GET", kMembers, page({member(2, "member")}));
    open();
    // The search's answer waits until the test has seen the read start.
    server.on("GET", kMembers, FakeReply::held());

    state->setSearchText(QStringLiteral("a"));
    advance(200ms);
    // The second text restarts the wait. After 200 + 299 ms the first text is long due, yet only
    // the opening read has been sent; one more millisecond completes 300 ms since the last change.
    state->setSearchText(QStringLiteral(" ab "));
    advance(299ms);
    EXPECT_EQ(reads().size(), 1);
    EXPECT_EQ(listed(), QList<qint64>{2}) << "the list stays until the search runs";

    advance(1ms);
    EXPECT_TRUE(state->loading());
    EXPECT_TRUE(state->members().isEmpty());
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    ASSERT_TRUE(server.release(page(Json::array({member(1, "owner")}))));
    settle();
    ASSERT_EQ(reads().size(), 2);
    // The spaces typed around "ab" are trimmed before the keyword is sent.
    EXPECT_EQ(queryOf(reads()[1], "keyword"), QStringLiteral("ab"));
    EXPECT_TRUE(listed().isEmpty()) << "the owner matched but is not offered";
    EXPECT_EQ(state->footerText(), QStringLiteral("没有符合条件的成员"));
}

TEST_F(GroupOwnerSelectionStateTest, ASearchDuringANextPageReadDropsThatPagesAnswer)
{
    server.enqueue("GET", kMembers, page({member(2, "member")}, true, "c1"));
    open();
    // Holds the next-page read, which carries a cursor, and answers the search, which starts again
    // without one.
    server.on("GET", kMembers, [](const RecordedRequest &request) {
        if (request.query.hasQueryItem(QStringLiteral("cursor")))
            return FakeReply::held();
        return page({member(5, "member")});
    });
    const quint64 before = state->generation();
    state->loadMore();
    // The page read must have reached the server before the search starts, or the two would not
    // overlap.
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));

    state->setSearchText(QStringLiteral("五"));
    advance(300ms);
    // The search moves the generation on, so the held read belongs to an earlier one.
    EXPECT_GT(state->generation(), before);
    settle();
    EXPECT_EQ(listed(), QList<qint64>{5});

    ASSERT_TRUE(server.release(page({member(3, "member"), member(4, "member")})));
    // The late answer has to be delivered before the list is checked; otherwise the check could
    // pass just because members 3 and 4 had not arrived yet.
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 0; }));
    drainEvents();
    EXPECT_EQ(listed(), QList<qint64>{5}) << "the older answer changes nothing";
    EXPECT_EQ(state->footerText(), QStringLiteral("已展示全部成员"));
}

TEST_F(GroupOwnerSelectionStateTest, AFailedPageKeepsTheListAndItsRetryReadsThatPageAgain)
{
    server.enqueue("GET", kMembers, page({member(2, "member")}, true, "c1"));
    server.enqueue("GET", kMembers, FakeReply::envelope(nullptr, 50001, "服务繁忙", 500));
    server.enqueue("GET", kMembers, page({member(3, "admin")}));
    open();
    state->loadMore();
    settle();
    EXPECT_TRUE(state->failed());
    EXPECT_EQ(listed(), QList<qint64>{2});
    EXPECT_EQ(state->footerText(), QStringLiteral("加载失败，点击重试"));

    // The retry is the same loadMore() call. The failed read did not move the cursor, so "c1" is
    // sent again and takes the third queued reply.
    state->loadMore();
    settle();
    EXPECT_FALSE(state->failed());
    EXPECT_EQ(listed(), (QList<qint64>{2, 3}));
    ASSERT_EQ(reads().size(), 3);
    EXPECT_EQ(queryOf(reads()[2], "cursor"), QStringLiteral("c1"));
}

TEST_F(GroupOwnerSelectionStateTest, AfterASessionChangeAnswersAreNotListedAndNoOneCanBeChosen)
{
    server.enqueue("GET", kMembers, page({member(2, "member")}, true, "c1"));
    open();
    EXPECT_TRUE(state->canChoose());
    server.on("GET", kMembers, FakeReply::held());
    state->loadMore();
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));

    // The session ends while the page read is in flight. Its answer must still end the loading,
    // but member 3 is not added and the dropped answer does not count as a failure.
    container.read(sessionStoreProvider.notifier()).clear();
    EXPECT_FALSE(state->canChoose());
    ASSERT_TRUE(server.release(page({member(3, "member")})));
    settle();
    EXPECT_EQ(listed(), QList<qint64>{2});
    EXPECT_FALSE(state->failed());
}

} // namespace
