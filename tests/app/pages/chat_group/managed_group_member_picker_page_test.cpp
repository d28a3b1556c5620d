/*
 * Checks the picker that chooses members of a managed group, from its opening to the answer it
 * hands back. open() starts pickInto() as a background task, which opens the picker and stores the
 * result in the fixture's answer once the picker closes. Tests act on the page in between, then
 * wait for answer to be set. As with the other fixture, page is valid only while the returned
 * screen is alive and the picker is open.
 */
#include "app/components/chat_group/invite_candidate_row.h"
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/pages/chat_group/managed_group_member_picker_page.h"
#include "framework/async/spawn.h"
#include "framework/routing/navigator_stack.h"
#include "invite_screen.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// The 8 must match the group id that open() puts into the request.
const QString kMembers = QStringLiteral("/api/v1/chat-groups/8/members");

json membersJson(std::initializer_list<qint64> ids, bool hasMore = false, json next = nullptr)
{
    json items = json::array();
    for (qint64 id : ids)
        items.push_back({{"user_id", id}, {"nickname", "成员" + std::to_string(id)}});
    return {{"items", items}, {"has_more", hasMore}, {"next_cursor", next}};
}

// Builds an invitee as chosen from a managed group, used both for starting selections and for
// expected answers.
ChatGroupInvitee fromGroup(qint64 userId, qint64 groupId)
{
    ChatGroupInvitee invitee;
    invitee.userId = userId;
    invitee.sourceType = ChatGroupInvitationSourceType::managedGroup;
    invitee.sourceChatGroupId = groupId;
    return invitee;
}

// Takes the request by value so that it lives in the coroutine and not in the caller's frame. The
// answer is written through a pointer when the picker closes, so the target must outlive the task.
QCoro::Task<> pickInto(QWidget *from, ManagedGroupMemberPickerRequest request,
                       std::optional<std::optional<QList<ChatGroupInvitee>>> *answer)
{
    auto picking = pickManagedGroupMembers(from, std::move(request));
    *answer = co_await std::move(picking);
}

class MemberPickerTest : public ::testing::Test
{
protected:
    // Opens the picker over the home page with the members `first` answers.
    std::unique_ptr<InviteScreen> open(json first, ManagedGroupMemberPickerRequest request)
    {
        auto screen = std::make_unique<InviteScreen>(QStringLiteral("/home"));
        screen->server.enqueue("GET", kMembers, FakeReply::envelope(first));
        // Overwrites the group of the caller's request, so tests leave it unset and fill in only
        // selection, exclusions and limit.
        request.group.id = 8;
        request.group.name = QStringLiteral("跑步群");
        // From a widget of the router, inside the provider scope.
        QWidget *from = screen->router().rootNavigator()->topPage();
        spawn(pickInto(from, std::move(request), &answer), QStringLiteral("test"));
        // Looked up without waiting, so this relies on the task having opened the picker by the
        // time spawn() returns.
        page = screen->page<ManagedGroupMemberPickerPage>();
        EXPECT_NE(page, nullptr);
        // The load-more button counts as ready too, because an empty first page with more to come
        // shows neither rows nor a status text.
        EXPECT_TRUE(screen->waitFor([&] {
            return !page->rows().isEmpty() || !page->statusText().isEmpty() ||
                   page->loadMoreButton()->isVisibleTo(page);
        }));
        return screen;
    }
    InviteCandidateRow *row(qint64 id)
    {
        for (InviteCandidateRow *r : page->rows()) {
            if (r->userId() == id)
                return r;
        }
        return nullptr;
    }
    QList<qint64> listed()
    {
        QList<qint64> ids;
        for (InviteCandidateRow *r : page->rows())
            ids.append(r->userId());
        return ids;
    }

    ManagedGroupMemberPickerPage *page = nullptr;
    // The outer optional is empty until the picker closes. The inner one is empty when the user
    // left without Done, and otherwise holds the chosen list.
    std::optional<std::optional<QList<ChatGroupInvitee>>> answer;
};

// The limit of 2 is used up at the start by friend 21 and by 30, who comes from group 3 and is not
// listed here. Ticking 22 is therefore refused. Unticking 21 brings the count to 1, so 22 then
// fits and the button shows 2 again.
TEST_F(MemberPickerTest, TheLimitCountsTheWholeSelectionAndUntickingAFriendRemovesItEverywhere)
{
    ManagedGroupMemberPickerRequest request;
    request.initialSelection = {ChatGroupInvitee::fromFriend(21), fromGroup(30, 3)};
    request.currentUserId = 42;
    request.maxSelection = 2;
    auto screen = open(membersJson({21, 22, 42}), request);

    EXPECT_EQ(listed(), (QList<qint64>{21, 22}));
    EXPECT_EQ(row(21)->note(), QStringLiteral("已通过 active 好友选择"));
    EXPECT_TRUE(row(21)->isChecked());
    EXPECT_EQ(row(22)->note(), QStringLiteral("来自 跑步群"));
    EXPECT_EQ(page->doneButton()->text(), QStringLiteral("完成(2)"));

    // Clicks the box itself, which toggles on its own, so the page has to set it back after
    // refusing the pick.
    row(22)->checkBox()->click();
    EXPECT_EQ(screen->toast(), QStringLiteral("最多可选择 2 位邀请对象"));
    EXPECT_FALSE(row(22)->isChecked());

    QTest::mouseClick(row(21), Qt::LeftButton);
    QTest::mouseClick(row(22), Qt::LeftButton);
    EXPECT_EQ(row(22)->note(), QStringLiteral("已从该管理群选择"));
    saveSnapshots(screen->window(), QStringLiteral("managed-member-picker"));
    EXPECT_EQ(page->doneButton()->text(), QStringLiteral("完成(2)"));
    page->doneButton()->click();
    ASSERT_TRUE(screen->waitFor([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    // Friend 21 is gone from the answer although the friend list was the source, while 30 is kept
    // although this page never showed that user.
    EXPECT_EQ(**answer, (QList<ChatGroupInvitee>{fromGroup(22, 8), fromGroup(30, 3)}));
}

// A member is picked first, so the empty answer shows that Escape discards the pick. The outer
// optional is set and the inner one is not.
TEST_F(MemberPickerTest, LeavingWithoutDoneAnswersNothing)
{
    auto screen = open(membersJson({21}), {});
    QTest::mouseClick(row(21), Qt::LeftButton);
    QTest::keyClick(page->searchField(), Qt::Key_Escape);
    ASSERT_TRUE(screen->waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);
}

// The viewer 42 and the excluded 23 are filtered from the first page and from search results
// alike. A search that finds only those two must look like an empty result, with a status text and
// no rows.
TEST_F(MemberPickerTest, TheViewerAndExcludedUsersNeverShowEvenWhenSearched)
{
    ManagedGroupMemberPickerRequest request;
    request.currentUserId = 42;
    request.excludedUserIds = {23};
    request.maxSelection = 10;
    auto screen = open(membersJson({21, 23, 42}), request);
    EXPECT_EQ(listed(), (QList<qint64>{21}));

    screen->server.enqueue("GET", kMembers, FakeReply::envelope(membersJson({23, 42})));
    QTest::keyClicks(page->searchField(), QStringLiteral("x"));
    screen->advance(std::chrono::milliseconds(250));
    ASSERT_TRUE(screen->waitFor([&] { return screen->server.count("GET", kMembers) == 2; }));
    // The request is counted before its reply has been shown, so the text needs a wait of its own.
    ASSERT_TRUE(screen->waitFor([&] { return !page->statusText().isEmpty(); }));
    EXPECT_EQ(page->statusText(), QStringLiteral("没有可邀请的 active 群成员"));
    EXPECT_TRUE(page->rows().isEmpty());

    // Clearing searches for everyone at once; the pending debounce is dropped.
    screen->server.enqueue("GET", kMembers, FakeReply::envelope(membersJson({21})));
    QTest::keyClicks(page->searchField(), QStringLiteral("y"));
    ASSERT_TRUE(page->clearButton()->isVisibleTo(page));
    page->clearButton()->click();
    ASSERT_TRUE(screen->waitFor([&] { return screen->server.count("GET", kMembers) == 3; }));
    EXPECT_FALSE(screen->server.requestsTo("GET", kMembers)
                     .last()
                     .query.hasQueryItem(QStringLiteral("keyword")));
    ASSERT_TRUE(screen->waitFor([&] { return listed() == QList<qint64>{21}; }));
    // Goes past the 250 ms typing delay. If the search for the last typed text were still pending,
    // it would raise the count to 4.
    screen->advance(std::chrono::milliseconds(300));
    EXPECT_EQ(screen->server.count("GET", kMembers), 3);
}

// An empty page whose has_more is true is not the end of the list, so the button appears in place
// of the "nobody to invite" text. Requests are counted through the test: 1 on opening, 2 from the
// button, 3 from scrolling.
TEST_F(MemberPickerTest, AnEmptyFirstPageWithMoreToComeShowsTheFooterAndLoadsWithin240Pixels)
{
    auto screen = open(membersJson({}, true, "p2"), {});
    EXPECT_TRUE(page->statusText().isEmpty());
    ASSERT_TRUE(page->loadMoreButton()->isVisibleTo(page));
    EXPECT_EQ(page->loadMoreButton()->text(), QStringLiteral("加载更多成员"));

    json many = membersJson({}, true, "p3");
    for (int id = 100; id < 140; ++id)
        many["items"].push_back({{"user_id", id}, {"nickname", "成员"}});
    screen->server.enqueue("GET", kMembers, FakeReply::envelope(many));
    page->loadMoreButton()->click();
    ASSERT_TRUE(screen->waitFor([&] { return page->rows().size() == 40; }));
    QScrollBar *bar = page->list()->verticalScrollBar();
    ASSERT_TRUE(screen->waitFor([&] { return bar->maximum() > 600; }));
    // At 241 pixels from the end nothing may load. At 240 the third request goes out with "p3",
    // the cursor of the second page.
    bar->setValue(bar->maximum() - 241);
    screen->settle();
    EXPECT_EQ(screen->server.count("GET", kMembers), 2);
    screen->server.enqueue("GET", kMembers, FakeReply::envelope(membersJson({200})));
    bar->setValue(bar->maximum() - 240);
    ASSERT_TRUE(screen->waitFor([&] { return screen->server.count("GET", kMembers) == 3; }));
    EXPECT_EQ(screen->server.requestsTo("GET", kMembers)
                  .last()
                  .query.queryItemValue(QStringLiteral("cursor")),
              QStringLiteral("p3"));
}

} // namespace
