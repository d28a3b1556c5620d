// The add page: what a search text may be, which search's answer shows, and
// blocks that each run to their end and end the relationship on this device.
#include "app/api/friend/friend_providers.h"
#include "app/pages/blocked_users/add_blocked_user_page.h"
#include "app/pages/blocked_users/blocked_users_page.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"
#include "blocked_users_screen.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const QString kFriendsPath = QStringLiteral("/api/v1/friends");

QString blockPath(qint64 id)
{
    return QStringLiteral("/api/v1/users/%1/block").arg(id);
}

// The list (empty) with the add page open over it.
class AddScreen : public BlockedUsersScreen
{
public:
    // The callback hands the base class the routes for the blocked list and the friend list.
    // Friend 7 is given the message id im-7 here, and the clean-up check in the blocking test
    // relies on that pair.
    AddScreen()
        : BlockedUsersScreen([](BlockedUsersScreen &s) {
            s.server.on("GET", kBlockedUsersPath, FakeReply::envelope(blockedPage(json::array())));
            s.server.on("GET", kFriendsPath,
                        FakeReply::envelope({{"items", json::array({{{"friend_user_id", 7},
                                                                      {"nickname", "阿青"},
                                                                      {"im_user_id", "im-7"}}})},
                                             {"has_more", false},
                                             {"next_cursor", nullptr}}));
        })
    {
        // The list finishes its first read before the add page opens, so read counts taken later
        // in a test do not include it.
        waitForList();
        openAdd();
    }

    // Types into the real field, so its length limit applies, and then submits without using the
    // search button.
    void search(const QString &text)
    {
        add()->searchEdit()->setText(text);
        add()->submit();
    }
    // Call this after search(): with no search running the condition already holds. The page is
    // looked up on every poll, and a page that has closed counts as not finished instead of being
    // dereferenced.
    bool waitForResults()
    {
        return waitFor([this] { return add() && !add()->state().searching(); });
    }
    // Returns null when the id is not among the current rows. Rows are looked up on each call and
    // not kept, because another search changes which ones are shown.
    AddBlockedUserCandidateRow *candidate(qint64 id) const
    {
        for (AddBlockedUserCandidateRow *row : add()->candidateRows())
            if (row->candidate().id == id)
                return row;
        return nullptr;
    }
    // Taps "加入" for `id` and confirms.
    bool block(qint64 id)
    {
        // A true result means only that the dialog was confirmed. The request is still running at
        // that point, so callers wait separately for the server or for the clean-up.
        AddBlockedUserCandidateRow *row = candidate(id);
        if (!row)
            return false;
        tap(row->joinButton());
        return answerConfirmation(true);
    }
};

TEST(AddBlockedUserPage, RefusesABlankOrOverlongTextBeforeAnyRequest)
{
    AddScreen screen;
    ASSERT_NE(screen.add(), nullptr);
    EXPECT_EQ(screen.add()->statusText(), QStringLiteral("通过完整Sorv号或手机号查找用户"));
    EXPECT_EQ(screen.add()->searchEdit()->maxLength(), 64) << "UTF-16 units, as on the add-friend page";

    // Blank covers both spaces and an empty string, which get the same message. The last text is
    // 65 characters, one over the limit of 64.
    const struct
    {
        QString text;
        QString message;
    } cases[] = {
        {QStringLiteral("   "), QStringLiteral("请输入Sorv号或手机号")},
        {QString(), QStringLiteral("请输入Sorv号或手机号")},
        {QString(65, QLatin1Char('8')), QStringLiteral("搜索内容最多64字")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Goes straight to the page's state, because the field would cut 65 characters to 64 and
        // the overlong check would never be reached.
        EXPECT_FALSE(screen.add()->state().search(c.text));
        screen.settle();
        EXPECT_EQ(screen.add()->messageText(), c.message);
    }
    EXPECT_EQ(screen.server.count("GET", kCandidatesPath), 0);
    // A 65th character never gets in.
    screen.add()->searchEdit()->setText(QString(64, QChar(0x4E00)) + QStringLiteral("多"));
    EXPECT_EQ(screen.add()->searchEdit()->text().size(), 64);
}

TEST(AddBlockedUserPage, ShowsFriendsAndOthersAndSaysWhenNoOneIsFound)
{
    AddScreen screen;
    // Candidate 7 is a friend and candidate 9 is not, so one answer covers both kinds of row.
    screen.server.enqueue("GET", kCandidatesPath,
                          FakeReply::envelope(candidatePage(json::array(
                              {candidateJson(7, "阿青", true), candidateJson(9, "小白", false)}))));
    // The spaces around the text must be gone from the request: "  sv7  " is sent as the keyword
    // "sv7".
    screen.search(QStringLiteral("  sv7  "));
    ASSERT_TRUE(screen.waitForResults());
    const QList<RecordedRequest> searches = screen.server.requestsTo("GET", kCandidatesPath);
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(searches[0].query.queryItemValue(QStringLiteral("keyword")), QStringLiteral("sv7"));
    ASSERT_NE(screen.candidate(7), nullptr);
    ASSERT_NE(screen.candidate(9), nullptr);
    // For a friend the detail line warns that the friendship will end; for anyone else it shows
    // the number, so the user can tell who was found.
    EXPECT_EQ(screen.candidate(7)->detailText(), QStringLiteral("当前好友，加入后将解除好友关系"));
    EXPECT_EQ(screen.candidate(9)->detailText(), QStringLiteral("Sorv号 sv9"));
    QPushButton *join = screen.candidate(9)->joinButton();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(join)->text(QAccessible::Name),
              QStringLiteral("加入"));
    saveSnapshots(screen.window(), QStringLiteral("add_blocked_user_results"));

    // An empty answer has to remove the two rows of the earlier search as well as show the
    // not-found text.
    screen.server.enqueue("GET", kCandidatesPath, FakeReply::envelope(candidatePage(json::array())));
    screen.search(QStringLiteral("13900000000"));
    ASSERT_TRUE(screen.waitForResults());
    EXPECT_TRUE(screen.add()->candidateRows().isEmpty());
    EXPECT_EQ(screen.add()->statusText(), QStringLiteral("未找到该用户，请确认Sorv号或手机号"));
}

TEST(AddBlockedUserPage, ASecondSearchDropsTheFirstOnesAnswer)
{
    AddScreen screen;
    // Held so that the first search is still running when the second one starts.
    screen.server.enqueue("GET", kCandidatesPath, FakeReply::held());
    screen.search(QStringLiteral("sv7"));
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
    EXPECT_TRUE(screen.add()->state().searching());
    // Only the button is blocked during a search. The Enter key below takes another way in and
    // must keep working.
    EXPECT_FALSE(screen.add()->searchButton()->isEnabled());

    // Enter in the field still searches: it replaces the running search.
    screen.server.enqueue("GET", kCandidatesPath,
                          FakeReply::envelope(candidatePage(json::array({candidateJson(9, "小白", false)}))));
    screen.add()->searchEdit()->setText(QStringLiteral("sv9"));
    QTest::keyClick(screen.add()->searchEdit(), Qt::Key_Return);
    ASSERT_TRUE(screen.waitForResults());
    // The first search's answer arrives after the second one's results are shown. Advancing the
    // clock and draining events gives it every chance to land; the single row must still be user
    // 9, not 7.
    screen.server.release(FakeReply::envelope(
        candidatePage(json::array({candidateJson(7, "阿青", true)}))));
    screen.advance(300ms);
    drainEvents();
    ASSERT_EQ(screen.add()->candidateRows().size(), 1);
    EXPECT_EQ(screen.add()->candidateRows()[0]->candidate().id, 9);
    EXPECT_TRUE(screen.toast().isEmpty()) << "a cancelled search is never reported";
    EXPECT_TRUE(screen.add()->searchButton()->isEnabled());
}

TEST(AddBlockedUserPage, BlockingAFriendEndsTheChatAtOnceAndTheListReadsAgain)
{
    AddScreen screen;
    // The friend list is loaded, so the clean-up finds the chat to end.
    ProviderSubscription friends = screen.container().listen(
        friendsProvider, [](const AsyncValue<CursorPage<FriendSummary>> &) {});
    // The subscription above has to live until the end of the test, and the friend list must have
    // its value before the block starts, or im-7 could not be found from it.
    ASSERT_TRUE(screen.waitFor([&] { return screen.container().read(friendsProvider).hasValue(); }));
    screen.server.enqueue("GET", kCandidatesPath,
                          FakeReply::envelope(candidatePage(json::array({candidateJson(7, "阿青", true)}))));
    screen.search(QStringLiteral("sv7"));
    ASSERT_TRUE(screen.waitForResults());
    screen.server.on("PUT", blockPath(7), FakeReply::envelope(json::object()));
    // Taken after the list has loaded, so exactly one more read later means the list was refreshed
    // because of the block.
    const int listReads = screen.server.count("GET", kBlockedUsersPath);

    // "取消" sends nothing.
    screen.tap(screen.candidate(7)->joinButton());
    ASSERT_TRUE(screen.answerConfirmation(false));
    EXPECT_EQ(screen.server.count("PUT", blockPath(7)), 0);

    ASSERT_TRUE(screen.block(7));
    ASSERT_TRUE(screen.waitFor([&] { return screen.add() == nullptr; })) << "closed with true";
    const QList<RecordedRequest> puts = screen.server.requestsTo("PUT", blockPath(7));
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts[0].jsonBody(), json::object());
    // A missing header turns into an empty array of size 0, so this checks that the key is there
    // as well as its length.
    EXPECT_EQ(puts[0].header("idempotency-key").value_or(QByteArray()).size(), 36);
    // The two stores use different ids for the same person: ended chats are kept by message id,
    // removed friends by numeric user id.
    EXPECT_TRUE(screen.container().read(c2cTerminatedPeersProvider).contains(QStringLiteral("im-7")));
    EXPECT_TRUE(screen.container().read(locallyRemovedFriendsProvider).contains(7));
    // The sync and the new list read follow the page's closing asynchronously, so both are waited
    // for instead of checked at once.
    ASSERT_TRUE(screen.waitFor([&] { return screen.relationshipSyncs == 1; }));
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.server.count("GET", kBlockedUsersPath) == listReads + 1; }));
}

TEST(AddBlockedUserPage, TwoBlocksAtOnceBothRunToTheirEnd)
{
    AddScreen screen;
    screen.server.enqueue("GET", kCandidatesPath,
                          FakeReply::envelope(candidatePage(json::array(
                              {candidateJson(7, "阿青", true), candidateJson(9, "小白", false)}))));
    screen.search(QStringLiteral("sv"));
    ASSERT_TRUE(screen.waitForResults());
    // Both replies are held so that the two blocks truly overlap and the test decides which ends
    // first.
    screen.server.enqueue("PUT", blockPath(7), FakeReply::held());
    screen.server.enqueue("PUT", blockPath(9), FakeReply::held());

    ASSERT_TRUE(screen.block(7));
    // Waiting until the first request has reached the server fixes the starting order before the
    // second block begins.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
    EXPECT_FALSE(screen.candidate(7)->joinButton()->isEnabled());
    screen.tap(screen.candidate(7)->joinButton());
    screen.advance(300ms);
    EXPECT_EQ(screen.dialogButton(true), nullptr) << "a running block ignores taps";

    // Only the row being blocked is locked; another candidate can still be confirmed while the
    // first request runs.
    ASSERT_TRUE(screen.block(9));
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 2; }));
    EXPECT_EQ(screen.add()->state().runningBlocks(), 2);

    // The later one answers first; the page waits for the other.
    ASSERT_TRUE(screen.server.release("PUT", blockPath(9), FakeReply::envelope(json::object())));
    // User 9 is cleaned up as soon as its own answer arrives, without waiting for user 7. Closing
    // the page at this point would cut off the block still running.
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.container().read(locallyRemovedFriendsProvider).contains(9); }));
    ASSERT_NE(screen.add(), nullptr);
    EXPECT_TRUE(screen.add()->state().isBlocking(7));

    ASSERT_TRUE(screen.server.release("PUT", blockPath(7), FakeReply::envelope(json::object())));
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.container().read(locallyRemovedFriendsProvider).contains(7); }));
    // Only when the last running block has ended may the page close.
    ASSERT_TRUE(screen.waitFor([&] { return screen.add() == nullptr; }));
}

TEST(AddBlockedUserPage, AFailedBlockSaysWhyAndLeavesTheRelationship)
{
    // An empty toast in the table means that any text will do, as long as something is shown. The
    // second reply has status 200 but an HTML body, so a good status alone must not count as a
    // successful block.
    const struct
    {
        const char *what;
        FakeReply reply;
        QString toast;
    } cases[] = {
        {"refused", FakeReply::envelope({}, 40001, QStringLiteral("不能将自己加入黑名单"), 400),
         QStringLiteral("不能将自己加入黑名单")},
        {"unreadable", FakeReply::raw(200, "<html>", "text/html"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new screen, so no toast, row or removed friend carries over from the
        // one before.
        AddScreen screen;
        screen.server.enqueue("GET", kCandidatesPath,
                              FakeReply::envelope(candidatePage(json::array({candidateJson(7, "阿青", true)}))));
        screen.search(QStringLiteral("sv7"));
        ASSERT_TRUE(screen.waitForResults());
        screen.server.on("PUT", blockPath(7), c.reply);
        ASSERT_TRUE(screen.block(7));
        // The block is over when the state no longer lists user 7. The page is dereferenced here
        // without a check, because a failed block must leave it open.
        ASSERT_TRUE(screen.waitFor([&] { return !screen.add()->state().isBlocking(7); }));
        if (!c.toast.isEmpty()) {
            EXPECT_EQ(screen.toast(), c.toast);
        } else {
            EXPECT_FALSE(screen.toast().isEmpty());
        }
        EXPECT_NE(screen.add(), nullptr) << "the page stays";
        // The clean-up on this device depends on success, so a failure leaves the friend in place
        // and the button ready for another try.
        EXPECT_TRUE(screen.container().read(locallyRemovedFriendsProvider).isEmpty());
        EXPECT_TRUE(screen.candidate(7)->joinButton()->isEnabled());
    }
}

TEST(AddBlockedUserPage, ClosingThePageCancelsTheBlockAndCleansNothingUp)
{
    AddScreen screen;
    screen.server.enqueue("GET", kCandidatesPath,
                          FakeReply::envelope(candidatePage(json::array({candidateJson(7, "阿青", true)}))));
    screen.search(QStringLiteral("sv7"));
    ASSERT_TRUE(screen.waitForResults());
    // Held so that the page can be left while the block is still waiting for its answer.
    screen.server.enqueue("PUT", blockPath(7), FakeReply::held());
    ASSERT_TRUE(screen.block(7));
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));

    auto *back = screen.add()->findChild<QAbstractButton *>(QStringLiteral("orvat_app_bar_back"));
    ASSERT_NE(back, nullptr);
    screen.tap(back);
    ASSERT_TRUE(screen.waitFor([&] { return screen.add() == nullptr; }));
    // Counted once the page is gone, so any read after this point would come from the late answer
    // or from a refresh that must not happen.
    const int listReads = screen.server.count("GET", kBlockedUsersPath);
    screen.server.release(FakeReply::envelope(json::object()));
    // The answer comes after the page has closed. Time and events are run on so that a clean-up,
    // sync or toast it wrongly caused would show before the checks.
    screen.advance(300ms);
    drainEvents();
    EXPECT_TRUE(screen.container().read(locallyRemovedFriendsProvider).isEmpty());
    EXPECT_EQ(screen.relationshipSyncs, 0);
    EXPECT_EQ(screen.server.count("GET", kBlockedUsersPath), listReads) << "closed without true";
    EXPECT_TRUE(screen.toast().isEmpty());
}

TEST(AddBlockedUserPage, LooksRightAtBothPixelRatios)
{
    AddScreen screen;
    saveSnapshots(screen.window(), QStringLiteral("add_blocked_user_page"));
    // A held reply keeps the page in its searching state long enough to take the picture.
    screen.server.enqueue("GET", kCandidatesPath, FakeReply::held());
    screen.search(QStringLiteral("sv7"));
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
    screen.advance(100ms);
    saveSnapshots(screen.window(), QStringLiteral("add_blocked_user_searching"));
}

} // namespace
