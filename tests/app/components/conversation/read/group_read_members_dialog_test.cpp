// The read-members dialog of a group message: the counts on its two lists,
// paging with its 15 s guard, the cursor check, switching and refreshing,
// and what it shows on each failure.

#include "app/components/conversation/read/group_read_members_dialog.h"
#include "app/components/conversation/read/read_member_row.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/services/chat_read/group_read_state.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/overlay/overlay_test_window.h"
#include "tests/support/task_probe.h"

#include <QAccessible>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

// Receipts and the dialog must agree on both ids; a receipt for another message leaves the counts
// alone.
const QString kGroup = QStringLiteral("grp_1");
const QString kMessage = QStringLiteral("msg_1");

// Gives the first half of the keys used in pages and calls, as in "read:c1".
QString listName(GroupReadList list)
{
    return list == GroupReadList::read ? QStringLiteral("read") : QStringLiteral("unread");
}

// `count` members "<prefix>0".. with ids "<prefix>_id0"..
ImGroupReadMemberPage memberPage(const QString &prefix, int count, QString next, bool finished)
{
    ImGroupReadMemberPage answer;
    for (int i = 0; i < count; ++i) {
        answer.members.append({prefix + QStringLiteral("_id") + QString::number(i),
                               prefix + QString::number(i), QString()});
    }
    answer.nextCursor = std::move(next);
    answer.finished = finished;
    return answer;
}

// Plays the server for the dialog under a clock the tests move by hand. The dialog asks through
// source(); serve() notes the key in calls, sleeps for answerAfter and then returns the page
// stored under that key. refreshCounts() does the same for the totals, but delivers them through
// state, as a receipt would. A test fills pages, calls open(), moves the clock with advance() and
// compares calls with what it expects.
class GroupReadMembersDialogTest : public test::OverlayTestWindow
{
protected:
    GroupReadState state{kGroup};
    // "read:<cursor>" -> the page served for it.
    QHash<QString, ImGroupReadMemberPage> pages;
    // How long each answer takes on the virtual clock.
    std::chrono::milliseconds answerAfter = 100ms;
    // Keys are added when a page is asked for, not when it is answered, so a load still under way
    // is already listed.
    QStringList calls;
    int countRefreshes = 0;
    bool failCounts = false;
    bool active = true;
    std::unique_ptr<test::TaskProbe<std::any>> shown;

    static QCoro::Task<ImGroupReadMemberPage> serve(GroupReadMembersDialogTest *self, QString key)
    {
        self->calls.append(key);
        // The delay is fixed when the page is asked for. Changing answerAfter later affects only
        // new loads, which lets the timeout test keep one slow answer and make the next one quick.
        const std::chrono::milliseconds delay = self->answerAfter;
        co_await self->clock.sleep(delay);
        // The page is looked up after the wait, so the answer is whatever the test has stored by
        // then. A key with no page throws, which the dialog sees as a failed load.
        if (!self->pages.contains(key))
            throw std::runtime_error("no such page");
        co_return self->pages.value(key);
    }

    static QCoro::Task<> refreshCounts(GroupReadMembersDialogTest *self)
    {
        // Counted before the wait, so failed refreshes count too. The counter also sets the new
        // total: the first refresh reports 31 read and 10 unread.
        ++self->countRefreshes;
        co_await self->clock.sleep(50ms);
        if (self->failCounts)
            throw std::runtime_error("counts failed");
        self->state.apply({kGroup, kMessage, 30 + self->countRefreshes, 10});
    }

    // The callbacks point back to the fixture, so they always see the current value of active and
    // of the stored pages.
    GroupReadMembersSource source()
    {
        GroupReadMembersSource source;
        // The first page is asked for with an empty cursor, so its key is just "read:" or
        // "unread:".
        source.loadPage = [this](GroupReadList list, QString cursor) {
            return serve(this, listName(list) + QLatin1Char(':') + cursor);
        };
        source.refreshCounts = [this] { return refreshCounts(this); };
        source.isActive = [this] { return active; };
        return source;
    }

    // The fixture's clock, not owned.
    std::shared_ptr<Clock> sharedClock() { return {std::shared_ptr<Clock>(), &clock}; }

    GroupReadMembersDialog *open()
    {
        auto *dialog = new GroupReadMembersDialog(kMessage, &state, source(), sharedClock());
        shown = std::make_unique<test::TaskProbe<std::any>>(showOrvatDialog(page, dialog));
        // The 200 ms cover a first answer of the usual 100 ms. Tests that set answerAfter to 1 s
        // or more come back from here with the first load still under way.
        advance(200ms);
        return dialog;
    }

    // Two full read pages of 20, then a last one of 5.
    void serveThreeReadPages()
    {
        // The pages are chained by cursor: the empty one leads to "c1", that to "c2", and the last
        // is marked finished. All together they list 45 members.
        pages.insert(QStringLiteral("read:"), memberPage(QStringLiteral("r"), 20, "c1", false));
        pages.insert(QStringLiteral("read:c1"), memberPage(QStringLiteral("s"), 20, "c2", false));
        pages.insert(QStringLiteral("read:c2"),
                     memberPage(QStringLiteral("t"), 5, QString(), true));
    }
};

TEST_F(GroupReadMembersDialogTest, ShowsDashesUntilAReceiptIsKnownAndMarksTheListStaleOnOne)
{
    pages.insert(QStringLiteral("read:"), memberPage(QStringLiteral("r"), 3, QString(), true));
    auto *dialog = open();

    // Three members are listed by now, yet the counts stay unknown: they come from receipts in
    // state and are not worked out from the pages.
    EXPECT_EQ(dialog->readButton()->text(), QStringLiteral("已读（—）"));
    EXPECT_EQ(dialog->unreadButton()->text(), QStringLiteral("未读（—）"));
    EXPECT_TRUE(dialog->readButton()->isChecked());
    EXPECT_FALSE(dialog->staleButton()->isVisible());
    snapshot(QStringLiteral("read_members_dialog_no_receipt"));

    state.apply({kGroup, kMessage, 3, 5});
    test::drainEvents();
    EXPECT_EQ(dialog->readButton()->text(), QStringLiteral("已读（3）"));
    EXPECT_EQ(dialog->unreadButton()->text(), QStringLiteral("未读（5）"));
    EXPECT_EQ(dialog->readButton()->accessibleName(), QStringLiteral("已读（3）"));
    // The receipt arrived after the list was loaded, so the names shown may be out of date. The
    // dialog offers a reload and does not start one by itself.
    EXPECT_TRUE(dialog->isStale());
    EXPECT_TRUE(dialog->staleButton()->isVisible());
    EXPECT_EQ(dialog->staleButton()->text(), QStringLiteral("名单有更新，点击刷新"));

    // Another message's receipt changes nothing.
    state.apply({kGroup, QStringLiteral("msg_2"), 9, 0});
    EXPECT_EQ(dialog->readButton()->text(), QStringLiteral("已读（3）"));
    snapshot(QStringLiteral("read_members_dialog_stale"));
}

TEST_F(GroupReadMembersDialogTest, AnAnswerAfterTwentySecondsTimesOutAtFifteenAndHoldsEveryLoad)
{
    pages.insert(QStringLiteral("read:"), memberPage(QStringLiteral("r"), 3, QString(), true));
    pages.insert(QStringLiteral("unread:"), memberPage(QStringLiteral("u"), 2, QString(), true));
    answerAfter = 20s;
    auto *dialog = open(); // asked at 0.0 s
    // With the 200 ms spent in open() this is 14.9 s after the request, just short of the limit,
    // so nothing may be reported yet.
    advance(14'700ms);
    EXPECT_TRUE(dialog->isLoading());
    EXPECT_EQ(dialog->statusText(), QString());

    advance(200ms); // 15.1 s
    EXPECT_FALSE(dialog->isLoading());
    EXPECT_EQ(dialog->statusText(), QStringLiteral("请求已超时，仍在等待聊天服务响应，请稍后重试"));
    EXPECT_EQ(dialog->failureDetail(), QStringLiteral("请求超时"));
    // The request was given up but its answer is still due, and it is counted until it comes.
    // While the count is not 0, no new load may start.
    EXPECT_EQ(dialog->lateAnswers(), 1);
    snapshot(QStringLiteral("read_members_dialog_timed_out"));

    // Nothing starts while the late answer is out, however it is asked.
    answerAfter = 100ms;
    dialog->retryButton()->click();
    dialog->refresh();
    dialog->loadMore();
    dialog->unreadButton()->click();
    // This brings the clock to 19.1 s, still before the slow answer. Four ways of asking have been
    // tried, and calls must show only the first request.
    advance(4s);
    EXPECT_EQ(calls, QStringList{"read:"});
    EXPECT_TRUE(dialog->members().isEmpty()) << "the late answer is not listed";

    // At 20 s the answer comes; then one fresh load of the list now chosen.
    advance(1s);
    EXPECT_EQ(dialog->lateAnswers(), 0);
    advance(500ms);
    // The retry, the refresh and the switch end in a single load, and it is for the unread list
    // because that was chosen last. The late read page is thrown away.
    EXPECT_EQ(calls, (QStringList{"read:", "unread:"}));
    EXPECT_EQ(dialog->shownNames(), (QStringList{"u0", "u1"}));
    EXPECT_EQ(dialog->statusText(), QString());
}

TEST_F(GroupReadMembersDialogTest, ACursorThatDoesNotAdvanceFailsInsteadOfLooping)
{
    // A server that hands back a cursor already used would send the dialog round in circles. By
    // the third page the empty cursor, "c1" and "c2" have all been used, and each case returns one
    // of them. Comparing only with the latest cursor would catch "c2" and miss the other two.
    struct Case
    {
        const char *name;
        QString thirdNext; // the next cursor the page read with "c2" brings
    };
    const Case cases[] = {{"the same cursor again", "c2"},
                          {"a cursor of two pages before", "c1"},
                          {"the first page's cursor, empty", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the record and the pages of the case before are cleared
        // first.
        calls.clear();
        pages.clear();
        pages.insert(QStringLiteral("read:"), memberPage(QStringLiteral("r"), 20, "c1", false));
        pages.insert(QStringLiteral("read:c1"), memberPage(QStringLiteral("s"), 20, "c2", false));
        pages.insert(QStringLiteral("read:c2"),
                     memberPage(QStringLiteral("t"), 20, c.thirdNext, false));
        auto *dialog = open();
        advance(1s);
        dialog->moreButton()->click();
        advance(1s);
        ASSERT_EQ(dialog->members().size(), 40);

        dialog->moreButton()->click();
        advance(1s);

        EXPECT_EQ(dialog->statusText(), QStringLiteral("名单加载失败"));
        EXPECT_EQ(dialog->failureDetail(), QStringLiteral("分页游标未前进"));
        EXPECT_TRUE(dialog->retryButton()->isVisible());
        EXPECT_EQ(dialog->members().size(), 40) << "the failed page is not listed";
        // The third page was asked for once and nothing followed it, so the dialog neither looped
        // nor tried again by itself.
        EXPECT_EQ(calls, (QStringList{"read:", "read:c1", "read:c2"}));
        if (c.thirdNext == QLatin1String("c2"))
            snapshot(QStringLiteral("read_members_dialog_cursor_failed"));
        // Closed within the loop so that the next case starts with a new dialog and an empty list.
        dialog->closeButton()->click();
        finishTransitions();
    }
}

TEST_F(GroupReadMembersDialogTest, AFirstPageWithoutANextCursorFailsUnlessItIsTheLast)
{
    // This answer contradicts itself: it says there is more but gives no cursor to fetch it with.
    // The same page marked as finished is accepted further down.
    pages.insert(QStringLiteral("read:"), memberPage(QStringLiteral("r"), 2, QString(), false));
    auto *dialog = open();
    advance(1s);
    EXPECT_EQ(dialog->failureDetail(), QStringLiteral("分页游标未前进"));

    // "重试" repeats the load, which now succeeds.
    pages.insert(QStringLiteral("read:"), memberPage(QStringLiteral("r"), 2, QString(), true));
    dialog->retryButton()->click();
    advance(1s);
    EXPECT_EQ(dialog->statusText(), QString());
    EXPECT_EQ(dialog->shownNames(), (QStringList{"r0", "r1"}));
    // The retry asks for the first page again with an empty cursor, because the failed page never
    // moved the position on.
    EXPECT_EQ(calls, (QStringList{"read:", "read:"}));
}

TEST_F(GroupReadMembersDialogTest, SwitchingListsStartsTheOtherFromItsTop)
{
    serveThreeReadPages();
    pages.insert(QStringLiteral("unread:"), memberPage(QStringLiteral("u"), 20, "x1", false));
    auto *dialog = open();
    advance(1s);
    dialog->moreButton()->click();
    advance(1s);
    // Scrolled away from the top first, so that the return to 0 after the switch proves something.
    dialog->listArea()->verticalScrollBar()->setValue(300);
    ASSERT_EQ(dialog->members().size(), 40);

    dialog->unreadButton()->click();
    // Checked before the clock moves: the old names and the scroll position must go at once, not
    // when the new page arrives.
    EXPECT_TRUE(dialog->members().isEmpty());
    EXPECT_EQ(dialog->listArea()->verticalScrollBar()->value(), 0);
    advance(1s);

    EXPECT_EQ(dialog->currentList(), GroupReadList::unread);
    EXPECT_TRUE(dialog->unreadButton()->isChecked());
    EXPECT_FALSE(dialog->readButton()->isChecked());
    EXPECT_EQ(dialog->pageCount(), 1);
    EXPECT_EQ(dialog->shownNames().first(), QStringLiteral("u0"));
    EXPECT_EQ(calls, (QStringList{"read:", "read:c1", "unread:"}));
}

TEST_F(GroupReadMembersDialogTest, AnAnswerForTheListLeftBehindIsDropped)
{
    serveThreeReadPages();
    pages.insert(QStringLiteral("unread:"), memberPage(QStringLiteral("u"), 2, QString(), true));
    // The first page is due at 1 s and open() returns at 0.2 s, so the switch below happens in the
    // middle of that load.
    answerAfter = 1s;
    auto *dialog = open();
    dialog->unreadButton()->click(); // while the read list loads
    advance(3s);

    // The unread list is asked for only once, and no name from the read page may be left among
    // those shown.
    EXPECT_EQ(calls, (QStringList{"read:", "unread:"}));
    EXPECT_EQ(dialog->shownNames(), (QStringList{"u0", "u1"}));
}

TEST_F(GroupReadMembersDialogTest, RefreshReloadsAsManyPagesAsListedAndTheCounts)
{
    serveThreeReadPages();
    auto *dialog = open();
    advance(1s);
    dialog->moreButton()->click();
    advance(1s);
    ASSERT_EQ(dialog->members().size(), 40);
    state.apply({kGroup, kMessage, 1, 1});
    ASSERT_TRUE(dialog->isStale());
    // Cleared so that calls holds only what the refresh itself asks for.
    calls.clear();

    // A page-two member who since changed their name is replaced, not repeated.
    pages["read:c1"].members[0].displayName = QStringLiteral("新名字");
    // The refresh has to walk the pages again from the start, as page two can only be reached
    // through the cursor that page one returns.
    dialog->staleButton()->click();
    advance(2s);

    EXPECT_EQ(countRefreshes, 1);
    EXPECT_EQ(calls, (QStringList{"read:", "read:c1"}));
    EXPECT_EQ(dialog->members().size(), 40);
    // Index 20 is the first member of page two, the one renamed above. The total stays at 40, so
    // the reload replaced the list and did not add to it.
    EXPECT_EQ(dialog->shownNames().at(20), QStringLiteral("新名字"));
    // The total is the first one refreshCounts() reports, 30 + 1, and it takes the place of the 1
    // from the receipt applied earlier.
    EXPECT_EQ(dialog->readButton()->text(), QStringLiteral("已读（31）"));
    EXPECT_FALSE(dialog->isStale()) << "counts it asked for itself do not mark the list stale";
    EXPECT_FALSE(dialog->countsFailed());
}

TEST_F(GroupReadMembersDialogTest, AFailedCountRefreshIsShownAndTheListStillReloads)
{
    pages.insert(QStringLiteral("read:"), memberPage(QStringLiteral("r"), 2, QString(), true));
    auto *dialog = open();
    advance(1s);
    // Set only after the first load, so the list is already filled when the refresh of the counts
    // fails.
    failCounts = true;
    dialog->refreshButton()->click();
    advance(1s);

    EXPECT_TRUE(dialog->countsFailed());
    // The second "read:" comes from the refresh: the two halves are independent, and a failure of
    // the counts does not hold back the list.
    EXPECT_EQ(calls, (QStringList{"read:", "read:"}));
    EXPECT_EQ(dialog->shownNames(), (QStringList{"r0", "r1"}));
    snapshot(QStringLiteral("read_members_dialog_counts_failed"));
}

TEST_F(GroupReadMembersDialogTest, LoadsAskedDuringALoadBecomeOneReloadAfterIt)
{
    pages.insert(QStringLiteral("read:"), memberPage(QStringLiteral("r"), 2, QString(), true));
    // The first load ends at 1 s, so all three requests below fall within it. They are merged into
    // one reload that starts afterwards, and the counts are fetched once as well.
    answerAfter = 1s;
    auto *dialog = open();
    dialog->refresh();
    dialog->refresh();
    dialog->retry();
    advance(5s);

    EXPECT_EQ(calls, (QStringList{"read:", "read:"}));
    EXPECT_EQ(countRefreshes, 1);
    EXPECT_FALSE(dialog->isLoading());
}

TEST_F(GroupReadMembersDialogTest, TheNextPageLoadsNearTheEndOfTheList)
{
    serveThreeReadPages();
    auto *dialog = open();
    advance(1s);
    ASSERT_EQ(calls, QStringList{"read:"});
    EXPECT_TRUE(dialog->moreButton()->isVisible());
    EXPECT_LE(dialog->listArea()->height(), GroupReadMembersDialog::kMaxListHeight);
    // The list obeys two limits, a fixed one and 42 % of the window height. The extra pixel allows
    // for rounding.
    EXPECT_LE(dialog->listArea()->height(), int(window.height() * 0.42) + 1);

    QScrollBar *bar = dialog->listArea()->verticalScrollBar();
    // Tests both sides of the limit: 81 px from the end must load nothing, while 80 px must load
    // the next page.
    bar->setValue(bar->maximum() - 81);
    advance(1s);
    EXPECT_EQ(calls.size(), 1) << "81 px from the end is not near enough";

    bar->setValue(bar->maximum() - 80);
    advance(1s);
    EXPECT_EQ(calls, (QStringList{"read:", "read:c1"}));

    bar->setValue(bar->maximum());
    advance(1s);
    EXPECT_EQ(calls, (QStringList{"read:", "read:c1", "read:c2"}));
    EXPECT_EQ(dialog->members().size(), 45);
    EXPECT_FALSE(dialog->moreButton()->isVisible()) << "the list is finished";
    // Leaving the end and coming back makes the scroll bar report a change again. As the last page
    // was marked finished, even that must not ask for a fourth page.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    advance(1s);
    EXPECT_EQ(calls.size(), 3);
}

TEST_F(GroupReadMembersDialogTest, EmptyListsSayWhichListIsEmpty)
{
    pages.insert(QStringLiteral("read:"), memberPage(QStringLiteral("r"), 0, QString(), true));
    pages.insert(QStringLiteral("unread:"), memberPage(QStringLiteral("u"), 0, QString(), true));
    auto *dialog = open();
    advance(1s);
    // The list is finished and empty, which is not a failure, so the text names the list that has
    // no members. The unread list has its own wording.
    EXPECT_EQ(dialog->statusText(), QStringLiteral("暂无已读成员"));
    dialog->unreadButton()->click();
    advance(1s);
    EXPECT_EQ(dialog->statusText(), QStringLiteral("暂无未读成员"));
}

TEST_F(GroupReadMembersDialogTest, AConversationNoLongerActiveStopsLoading)
{
    serveThreeReadPages();
    answerAfter = 1s;
    auto *dialog = open();
    // The first page is on its way at this point. Its answer must be dropped when it comes, as the
    // conversation is no longer the one the dialog was opened for.
    active = false;
    advance(2s);

    EXPECT_EQ(dialog->statusText(), QStringLiteral("聊天状态已变化，请关闭后重新进入"));
    EXPECT_TRUE(dialog->members().isEmpty());
    // Trying again could not help in this state, so no retry is offered, and a direct refresh()
    // asks for nothing either.
    EXPECT_FALSE(dialog->retryButton()->isVisible());
    dialog->refresh();
    advance(2s);
    EXPECT_EQ(calls, QStringList{"read:"});
}

TEST_F(GroupReadMembersDialogTest, AnswersArrivingAfterTheDialogClosedAreDropped)
{
    serveThreeReadPages();
    answerAfter = 20s;
    auto *dialog = open();
    // At 16.2 s the request has timed out, but its answer is due at 20 s. The dialog is closed in
    // between, and the clock then runs past that point, so the answer finds no open dialog.
    advance(16s);
    ASSERT_EQ(dialog->lateAnswers(), 1);
    dialog->closeButton()->click();
    finishTransitions();
    advance(10s);
    EXPECT_TRUE(shown->done());
}

TEST_F(GroupReadMembersDialogTest, ButtonsAndRowsAreNamedByTheirText)
{
    pages.insert(QStringLiteral("read:"), memberPage(QStringLiteral("r"), 20, "c1", false));
    state.apply({kGroup, kMessage, 20, 4});
    auto *dialog = open();
    advance(1s);

    for (QPushButton *button :
         {dialog->readButton(), dialog->unreadButton(), dialog->refreshButton(),
          dialog->moreButton(), dialog->closeButton()}) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(face, nullptr);
        // The accessible name has to follow the visible text, which here includes the counts from
        // the receipt applied above.
        EXPECT_EQ(face->text(QAccessible::Name), button->text());
        // The two lists are one choice of two.
        const bool choice = button == dialog->readButton() || button == dialog->unreadButton();
        EXPECT_EQ(face->role(), choice ? QAccessible::RadioButton : QAccessible::Button);
    }
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(dialog->readButton());
    EXPECT_TRUE(read->state().checked);
    const QList<ReadMemberRow *> rows = dialog->findChildren<ReadMemberRow *>();
    // One row for each member of the first page; the second page is never asked for in this test.
    ASSERT_EQ(rows.size(), 20);
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(rows.first());
    EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("r0"));
    snapshot(QStringLiteral("read_members_dialog_list"));
}

TEST(GroupReadMembersNamesTest, RowsShowFriendRemarksAndAFallbackForBlankNames)
{
    // Runs without the window fixture. The names are put in the scope before the dialog is made,
    // and the dialog gets the scope as its last argument.
    ProviderScope scope;
    scope.container()
        .read(userDisplayNameDataProvider)
        ->setNames(std::make_shared<const UserDisplayNames>(
            QHash<QString, QString>{}, QHash<QString, QString>{{"im_7", "老王"}},
            QHash<qint64, QString>{}));
    GroupReadState state(kGroup);
    ImGroupReadMemberPage answer;
    // The three members cover the three rules: a friend remark beats the server's name, a name
    // made only of blanks becomes the general fallback, and other names lose the blanks around
    // them.
    answer.members = {{"im_7", "王五", ""}, {"im_8", "  ", ""}, {"im_9", " 赵六 ", ""}};
    answer.finished = true;
    GroupReadMembersSource source;
    // The answer is ready as soon as it is asked for, so draining the events is enough and the
    // virtual clock never has to move.
    source.loadPage = [answer](GroupReadList, QString) {
        SharedTaskSource<ImGroupReadMemberPage> ready;
        ready.setValue(answer);
        return ready.task().result();
    };
    auto clock = std::make_shared<VirtualClock>();
    auto *dialog = new GroupReadMembersDialog(kMessage, &state, source, clock, &scope);
    test::drainEvents();

    EXPECT_EQ(dialog->shownNames(), (QStringList{"老王", "群成员", "赵六"}));
}

} // namespace
} // namespace orvat
