// The block list: paging with its id set, ids that may not reach a path,
// unblocking in place and what each failure says.
#include "app/api/client/network_client_provider.h"
#include "app/api/mine/mine_repository_provider.h"
#include "app/api/mine/network_mine_account_repository.h"
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/pages/blocked_users/blocked_users_page.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"
#include "blocked_users_screen.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// The list's JSON and this path must name the same id: the DELETE replies and counts below are
// registered on exactly this string.
QString userPath(const char *id)
{
    return QStringLiteral("/api/v1/users/%1/block").arg(QString::fromLatin1(id));
}

// Ids run from `from` to `from + count - 1`, so manyBlocked(1, 20) gives 1 to 20 and
// manyBlocked(21, 5) continues with 21 to 25 without a repeat.
json manyBlocked(int from, int count)
{
    json items = json::array();
    for (int i = from; i < from + count; ++i)
        items.push_back(blockedJson(std::to_string(i), "用户" + std::to_string(i)));
    return items;
}

// Searches the widgets the page has at this moment. The kind is compared before the id because the
// heading, empty and load-more rows stand in the same list. Null means that no such row is placed
// yet, so callers must check before use.
BlockedUserRowWidget *rowOf(BlockedUsersPage &page, const QString &userId)
{
    for (BlockedUserRowWidget *row : page.rowWidgets())
        if (row->row().kind == BlockedUserRow::Kind::user && row->row().userId == userId)
            return row;
    return nullptr;
}

// The row widget of `userId` once the list has placed it (rows changed by a
// reply are placed by the view's layout, a turn later).
BlockedUserRowWidget *placedRowOf(BlockedUsersScreen &screen, const QString &userId)
{
    // The result of the wait is dropped on purpose: after a timeout the lookup below simply gives
    // null, which the callers assert on.
    screen.waitFor([&] { return screen.list() && rowOf(*screen.list(), userId); });
    return screen.list() ? rowOf(*screen.list(), userId) : nullptr;
}

TEST(BlockListUserId, OnlyAPositiveDecimalNumberMayNameAUser)
{
    // The refused ids fail in different ways: "../x" and "12/x" would change the path, "012" is a
    // second spelling of 12, "1e3" and " 12" are lenient number forms, and the twenty nines exceed
    // even an unsigned 64-bit number (about 1.8e19).
    const struct
    {
        const char *id;
        bool accepted;
    } cases[] = {
        {"12", true},   {"1", true},     {"../x", false}, {"", false},
        {"0", false},   {"-1", false},   {"1e3", false},  {" 12", false},
        {"012", false}, {"12/x", false}, {"１２", false},  {"99999999999999999999", false},
    };
    // The bytes are read as UTF-8 because of the full-width digits. Read as Latin-1 they would
    // become unrelated characters, and the case would no longer ask whether digits outside ASCII
    // are refused.
    for (const auto &c : cases)
        EXPECT_EQ(isBlockListUserId(QString::fromUtf8(c.id)), c.accepted) << c.id;
}

TEST(BlockedUsersPage, ShowsEachUserOnceAndNeverAnIdThatCouldLeaveItsPath)
{
    BlockedUsersScreen screen([](BlockedUsersScreen &s) {
        // Of these eight items only 12 and 15 may show: five ids are no positive decimal number
        // and the second 12 is a repeat.
        s.server.enqueue("GET", kBlockedUsersPath,
                         FakeReply::envelope(blockedPage(
                             json::array({blockedJson("12", "阿青"), blockedJson("../x", "越界"),
                                          blockedJson("", "空"), blockedJson("0", "零"),
                                          blockedJson("-1", "负"), blockedJson("1e3", "指数"),
                                          blockedJson("12", "阿青"), blockedJson("15", "小白")}),
                             "c2", true)));
        // Repeats 15 from the first page, so the set of known ids has to hold across pages and
        // only 20 is new. With the default arguments this page names no cursor and ends the
        // paging.
        s.server.enqueue("GET", kBlockedUsersPath,
                         FakeReply::envelope(blockedPage(
                             json::array({blockedJson("15", "小白"), blockedJson("20", "老周")}))));
    });
    ASSERT_TRUE(screen.waitForList());
    // The short list has its end in view at once, so the second page follows.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kBlockedUsersPath) == 2; }));
    // A counted request does not mean its reply has been applied, so the list is waited for a
    // second time before its rows are read.
    ASSERT_TRUE(screen.waitForList());
    EXPECT_EQ(screen.shownIds(), (QStringList{"12", "15", "20"}));

    // The first read must leave the cursor out altogether, while the second passes on the "c2"
    // that the first page named.
    const QList<RecordedRequest> reads = screen.server.requestsTo("GET", kBlockedUsersPath);
    EXPECT_FALSE(reads[0].query.hasQueryItem(QStringLiteral("cursor")));
    EXPECT_EQ(reads[0].query.queryItemValue(QStringLiteral("limit")), QStringLiteral("20"));
    EXPECT_EQ(reads[1].query.queryItemValue(QStringLiteral("cursor")), QStringLiteral("c2"));
    EXPECT_FALSE(screen.list()->state().hasMore());
    // The last row would be the load-more row if the state still expected another page.
    EXPECT_EQ(screen.list()->rows().back().kind, BlockedUserRow::Kind::user) << "no end row";
}

TEST(BlockedUsersPage, AFirstPageWithoutACursorEndsPagingWhateverItSays)
{
    BlockedUsersScreen screen([](BlockedUsersScreen &s) {
        // The page contradicts itself: has_more is true but next_cursor is null. Without a cursor
        // a further read could only ask for the first page again, so the missing cursor has to
        // win.
        s.server.on("GET", kBlockedUsersPath,
                    FakeReply::envelope(blockedPage(manyBlocked(1, 3), std::nullopt, true)));
    });
    ASSERT_TRUE(screen.waitForList());
    // Three rows leave the end in view, where a next page is fetched at once if one is expected.
    // The pause gives such a wrong read time to show up in the count.
    screen.advance(500ms);
    EXPECT_FALSE(screen.list()->state().hasMore());
    EXPECT_EQ(screen.shownIds().size(), 3);
    EXPECT_EQ(screen.server.count("GET", kBlockedUsersPath), 1);
}

TEST(BlockedUsersPage, LoadsTheNextPageOnlyNearTheEndAndKeepsRowsWhenItFails)
{
    BlockedUsersScreen screen([](BlockedUsersScreen &s) {
        // The three queued replies are used up in order: a full page, a failure for the first
        // attempt at the second page, then the page that the manual retry receives.
        s.server.enqueue("GET", kBlockedUsersPath,
                         FakeReply::envelope(blockedPage(manyBlocked(1, 20), "p2", true)));
        s.server.enqueue("GET", kBlockedUsersPath,
                         FakeReply::envelope({}, 50001, QStringLiteral("服务繁忙"), 500));
        s.server.enqueue("GET", kBlockedUsersPath,
                         FakeReply::envelope(blockedPage(manyBlocked(21, 5))));
    });
    ASSERT_TRUE(screen.waitForList());
    // Time for a read that should not happen; twenty rows are taller than the window, so the end
    // is not in view yet.
    screen.advance(300ms);
    EXPECT_EQ(screen.server.count("GET", kBlockedUsersPath), 1) << "the end is out of reach";
    EXPECT_EQ(screen.list()->rows().back().kind, BlockedUserRow::Kind::loadMore);

    QScrollBar *bar = screen.list()->list()->verticalScrollBar();
    // The two positions enclose the trigger distance: 300 px before the end nothing is read, 200
    // px before it the next page is. A change to the distance that leaves this range breaks one of
    // the two checks.
    bar->setValue(bar->maximum() - 300);
    screen.advance(100ms);
    EXPECT_EQ(screen.server.count("GET", kBlockedUsersPath), 1) << "300 px from the end";
    bar->setValue(bar->maximum() - 200);
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kBlockedUsersPath) == 2; }));
    ASSERT_TRUE(screen.waitForList());
    EXPECT_EQ(screen.toast(), QStringLiteral("加载更多失败，请稍后重试"));
    EXPECT_EQ(screen.shownIds().size(), 20);
    // A failed further page is told by a toast only. The error part that replaces the list belongs
    // to a failed first load.
    EXPECT_EQ(screen.list()->shownPart(), screen.list()->list());

    // No retry comes by itself, though the end is still in reach, nor when
    // scrolling on to it.
    screen.advance(300ms);
    // Scrolling to the very end fires the same near-end check again, which must not start a read
    // after a failure.
    bar->setValue(bar->maximum());
    screen.advance(300ms);
    EXPECT_EQ(screen.server.count("GET", kBlockedUsersPath), 2);

    // "加载更多", now in view at the end, tries again.
    const auto moreButton = [&]() -> QPushButton * {
        // Looked up anew on each call, since the row widgets change as the list scrolls. The last
        // widget may belong to a user, in which case it may have no such button.
        const QList<BlockedUserRowWidget *> rows = screen.list()->rowWidgets();
        return rows.isEmpty() ? nullptr : rows.back()->loadMoreButton();
    };
    ASSERT_TRUE(screen.waitFor([&] { return moreButton() != nullptr; }));
    QPushButton *more = moreButton();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(more)->text(QAccessible::Name),
              QStringLiteral("加载更多"));
    screen.tap(more);
    // The 20 rows kept through the failure plus the 5 of the retried page.
    ASSERT_TRUE(screen.waitFor([&] { return screen.shownIds().size() == 25; }));
    EXPECT_FALSE(screen.list()->state().hasMore());
}

TEST(BlockedUsersPage, AFailedFirstLoadOffersAReloadAndAnOlderLoadNeverLands)
{
    BlockedUsersScreen screen([](BlockedUsersScreen &s) {
        // Only the failure is queued here. The replies for the reloads follow later, so that the
        // order in which the two requests take them is under control.
        s.server.enqueue("GET", kBlockedUsersPath,
                         FakeReply::envelope({}, 50001, QStringLiteral("服务繁忙"), 500));
    });
    ASSERT_TRUE(screen.waitForList());
    BlockedUsersPage *page = screen.list();
    EXPECT_EQ(page->shownPart()->objectName(), QStringLiteral("blocked_users_error"));
    EXPECT_EQ(page->retryButton()->text(), QStringLiteral("重新加载"));

    // Two reloads race; only the later one's answer is shown.
    screen.server.enqueue("GET", kBlockedUsersPath, FakeReply::held());
    // The first reload takes the held reply and the second takes this one, because replies are
    // handed out in the order they were queued.
    screen.server.enqueue("GET", kBlockedUsersPath,
                          FakeReply::envelope(blockedPage(json::array({blockedJson("8", "新")}))));
    screen.tap(page->retryButton());
    // The first reload must have reached the server before the second starts. Otherwise the two
    // could swap replies and the older one would no longer be the late one.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
    // Started on the state itself while the first read is still open, which makes this the newer
    // of the two loads.
    page->state().reload(false);
    ASSERT_TRUE(screen.waitFor([&] { return screen.shownIds() == QStringList{"8"}; }));
    // Answers the older read only now, after the newer one has landed with user 8. If it were
    // applied, it would replace 8 with 7.
    screen.server.release(
        FakeReply::envelope(blockedPage(json::array({blockedJson("7", "旧")}))));
    // The late answer needs time to arrive and be processed; checked at once, the rows would still
    // be right even if it were wrongly applied afterwards.
    screen.advance(300ms);
    drainEvents();
    EXPECT_EQ(screen.shownIds(), QStringList{"8"});
    EXPECT_EQ(page->shownPart(), page->list());
}

TEST(BlockedUsersPage, AnEmptyListSaysSo)
{
    BlockedUsersScreen screen([](BlockedUsersScreen &s) {
        s.server.enqueue("GET", kBlockedUsersPath, FakeReply::envelope(blockedPage(json::array())));
    });
    ASSERT_TRUE(screen.waitForList());
    const std::vector<BlockedUserRow> &rows = screen.list()->rows();
    // An empty block list is still a list: the heading stays and a row of its own kind takes the
    // place of the users.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].kind, BlockedUserRow::Kind::heading);
    EXPECT_EQ(rows[1].kind, BlockedUserRow::Kind::empty);
    saveSnapshots(screen.window(), QStringLiteral("blocked_users_empty"));
}

TEST(BlockedUsersPage, UnblockingRemovesTheRowWithoutReadingTheListAgain)
{
    BlockedUsersScreen screen([](BlockedUsersScreen &s) {
        s.server.enqueue("GET", kBlockedUsersPath,
                         FakeReply::envelope(blockedPage(
                             json::array({blockedJson("12", "阿青"), blockedJson("15", "小白")}))));
    });
    ASSERT_TRUE(screen.waitForList());
    // Registered after the list has loaded but before the first tap, and left unused by the
    // cancelled attempt.
    screen.server.on("DELETE", userPath("12"), FakeReply::envelope(json::object()));

    BlockedUserRowWidget *row = placedRowOf(screen, QStringLiteral("12"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->removeButton()->text(), QStringLiteral("移除"));
    EXPECT_EQ(row->removeButton()->accessibleDescription(), QStringLiteral("阿青"));

    // "取消" leaves everything alone.
    screen.tap(row->removeButton());
    ASSERT_TRUE(screen.answerConfirmation(false));
    EXPECT_EQ(screen.server.count("DELETE", userPath("12")), 0);

    screen.tap(row->removeButton());
    // Lets the dialog open before its text is looked for.
    screen.advance(300ms);
    // Finds the dialog's message by how its accessible name starts. Only visible labels count,
    // because the dialog cancelled above may still exist, hidden. Without a match the empty string
    // makes the comparison below fail with a readable message.
    const QString message = [&] {
        for (QLabel *label : screen.window().findChildren<QLabel *>())
            if (label->isVisible() && label->accessibleName().startsWith(QStringLiteral("移出后")))
                return label->accessibleName();
        return QString();
    }();
    EXPECT_EQ(message, QStringLiteral("移出后 阿青 可以再次与你建立好友关系。"));
    ASSERT_TRUE(screen.answerConfirmation(true));
    ASSERT_TRUE(screen.waitFor([&] { return screen.shownIds() == QStringList{"15"}; }));
    const QList<RecordedRequest> deletes = screen.server.requestsTo("DELETE", userPath("12"));
    ASSERT_EQ(deletes.size(), 1);
    // A missing header gives an empty array of size 0 here, so this also proves that the key was
    // sent.
    EXPECT_EQ(deletes[0].header("idempotency-key").value_or(QByteArray()).size(), 36);
    // Still the one read from opening the page: the row was taken out of the list in place.
    EXPECT_EQ(screen.server.count("GET", kBlockedUsersPath), 1);
}

// Passes the list reads to the service and fails every unblock with `failure`.
class UnblockFailing : public MineAccountRepository
{
public:
    // Shares the client with the real repository, so that everything except unblocking still
    // reaches the test server. The failure is kept as an exception_ptr, which can be thrown again
    // on each call.
    UnblockFailing(std::shared_ptr<NetworkClient> client, std::exception_ptr failure)
        : m_network(std::make_shared<NetworkMineAccountRepository>(std::move(client)))
        , m_failure(std::move(failure))
    {}

    QCoro::Task<MineBlockedUsersPage> fetchBlockedUsers(std::optional<QString> cursor,
                                                        int limit) override
    {
        return m_network->fetchBlockedUsers(std::move(cursor), limit);
    }

    QCoro::Task<MineProfile> updateProfileVersioned(MineProfileUpdate update) override
    {
        return m_network->updateProfileVersioned(std::move(update));
    }
    QCoro::Task<> blockUser(QString userId, QString key,
                            std::optional<CancellationToken> cancel) override
    {
        return m_network->blockUser(std::move(userId), std::move(key), std::move(cancel));
    }

    QCoro::Task<> unblockUser(QString, QString) override
    {
        // The co_return below is never reached, but it is what makes this function a coroutine.
        // The exception is therefore stored in the task and thrown at whoever awaits it, as with a
        // real failed request, and not out of the call itself.
        std::rethrow_exception(m_failure);
        co_return;
    }

private:
    std::shared_ptr<NetworkMineAccountRepository> m_network;
    std::exception_ptr m_failure;
};

TEST(BlockedUsersPage, EveryUnblockFailureKeepsTheRowAndSaysWhy)
{
    const struct
    {
        const char *what;
        std::optional<FakeReply> reply; // none: the repository throws a plain error
        QString toast;
    } cases[] = {
        {"the service refuses",
         FakeReply::envelope({}, 40001, QStringLiteral("对方不在黑名单中"), 400),
         QStringLiteral("对方不在黑名单中")},
        {"not an ApiException", std::nullopt, QStringLiteral("移除黑名单失败，请稍后重试")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Override> overrides;
        // Only the case without a reply replaces the repository; the other one goes through the
        // real one and gets its refusal from the server.
        if (!c.reply) {
            const std::exception_ptr failure =
                std::make_exception_ptr(std::runtime_error("reply lost"));
            // The failure is captured by value because the provider runs this function later, when
            // the screen below asks for the repository.
            overrides.push_back(mineAccountRepositoryProvider.overrideWith([failure](Ref &ref) {
                return std::static_pointer_cast<MineAccountRepository>(
                    std::make_shared<UnblockFailing>(ref.watch(networkClientProvider), failure));
            }));
        }
        BlockedUsersScreen screen(
            [&](BlockedUsersScreen &s) {
                s.server.enqueue("GET", kBlockedUsersPath,
                                 FakeReply::envelope(
                                     blockedPage(json::array({blockedJson("12", "阿青")}))));
                // In the other case no DELETE reaches the server, as the repository throws first.
                if (c.reply)
                    s.server.on("DELETE", userPath("12"), *c.reply);
            },
            std::move(overrides));
        ASSERT_TRUE(screen.waitForList());
        BlockedUserRowWidget *row = placedRowOf(screen, QStringLiteral("12"));
        ASSERT_NE(row, nullptr);
        screen.tap(row->removeButton());
        ASSERT_TRUE(screen.answerConfirmation(true));
        // A refusal by the service shows the service's own words, whereas any other exception
        // shows the general text.
        ASSERT_TRUE(screen.waitFor([&] { return screen.toast() == c.toast; }));
        EXPECT_EQ(screen.shownIds(), QStringList{"12"});
        // The busy mark has to be cleared on failure too, or the row could not be unblocked again.
        EXPECT_FALSE(screen.list()->state().isUnblocking(QStringLiteral("12")));
        // The row is bound again without its busy look: "移除" takes taps.
        ASSERT_TRUE(screen.waitFor([&] {
            // Fetched again on each turn, since the list may show the row in another widget after
            // the failure.
            BlockedUserRowWidget *shown = rowOf(*screen.list(), QStringLiteral("12"));
            return shown && shown->removeButton()->isEnabled();
        }));
    }
}

TEST(BlockedUsersPage, LooksRightAtBothPixelRatios)
{
    BlockedUsersScreen screen([](BlockedUsersScreen &s) {
        s.server.enqueue("GET", kBlockedUsersPath,
                         FakeReply::envelope(blockedPage(
                             json::array({blockedJson("12", "阿青"), blockedJson("15", "小白"),
                                          blockedJson("16", "一个名字很长很长很长很长很长很长的用户")}),
                             "p2", true)));
        // The second page never answers, so the snapshot is taken with that read still open.
        s.server.enqueue("GET", kBlockedUsersPath, FakeReply::held());
    });
    // The short list asks for its second page at once, and that read stays open. waitForList()
    // then cannot succeed unless it catches the moment before, so a list that is loading more is
    // accepted as well.
    ASSERT_TRUE(screen.waitForList() || screen.list()->state().loadingMore());
    screen.advance(300ms);
    saveSnapshots(screen.window(), QStringLiteral("blocked_users_page"));
}

} // namespace
