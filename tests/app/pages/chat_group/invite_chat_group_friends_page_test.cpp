/*
 * Drives the friend-invitation page against a scripted server and checks what it shows, which
 * requests it sends and what it submits. The fixture's open() registers answers taken from a World
 * before the page sends its first request, then waits until friend rows or a status text appear.
 * Tests then click, type, scroll or move the clock by hand, and compare request counts with the
 * page's state. The page pointer refers to a widget inside the returned screen, so a test has to
 * keep that screen in scope while it uses page or row().
 */
#include "app/components/chat_group/invite_candidate_row.h"
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/pages/chat_group/invite_chat_group_friends_page.h"
#include "app/pages/chat_group/managed_group_member_picker_page.h"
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

const QString kDetail = QStringLiteral("/api/v1/chat-groups/5");
const QString kMine = QStringLiteral("/api/v1/me/chat-groups");
const QString kFriends = QStringLiteral("/api/v1/friends");
const QString kMembers = QStringLiteral("/api/v1/chat-groups/5/members");
const QString kApplications = QStringLiteral("/api/v1/chat-groups/5/join-applications");
const QString kInvitations = QStringLiteral("/api/v1/chat-groups/5/invitations");
const QString kLocation = QStringLiteral("/chat-groups/5/invite-friends");

// The server state a test starts from. The defaults leave 50 - 3 = 47 places open, which is the
// number the quota texts below expect.
struct World
{
    std::string role = "owner";
    qint64 limit = 50;
    qint64 count = 3;
    json friends = friendsPageJson({11, 12, 13});
    json managed = json::array();
    // Leaves the first request for the group's members unanswered until the test releases it, so
    // the test can act while the page is still waiting.
    bool holdMembers = false;
};

class InvitePageTest : public ::testing::Test
{
protected:
    // Uses EXPECT rather than ASSERT because gtest's fatal assertions return without a value and
    // do not compile in a function that returns one.
    std::unique_ptr<InviteScreen> open(World world)
    {
        auto screen = std::make_unique<InviteScreen>(kLocation, [world](InviteScreen &s) {
            s.server.on(
                "GET", kDetail,
                FakeReply::envelope(groupDetailJson(5, world.role, world.limit, world.count)));
            s.server.on("GET", kMine,
                        FakeReply::envelope({{"items", world.managed}, {"has_more", false}}));
            // Queued for the first friends request. Tests that cause a further one register an
            // answer of their own before triggering it.
            s.server.enqueue("GET", kFriends, FakeReply::envelope(world.friends));
            // The held reply is queued beside the standing empty page, so it is the first members
            // request that hangs.
            if (world.holdMembers)
                s.server.enqueue("GET", kMembers, FakeReply::held());
            s.server.on("GET", kMembers, FakeReply::envelope(emptyPageJson()));
            s.server.on("GET", kApplications, FakeReply::envelope(emptyPageJson()));
        });
        page = screen->page<InviteChatGroupFriendsPage>();
        EXPECT_NE(page, nullptr);
        // Friend rows are enough to end this wait. The group detail and the members scan may still
        // be under way, so tests that depend on those wait again themselves.
        const bool loaded = screen->waitFor([&] {
            return page && (!page->friendRows().isEmpty() || !page->statusText().isEmpty());
        });
        EXPECT_TRUE(loaded);
        return screen;
    }
    // Null means the friend is not listed. Tests use that to see that someone has gone, but must
    // only click ids they know are present.
    InviteCandidateRow *row(qint64 id)
    {
        for (InviteCandidateRow *r : page->friendRows()) {
            if (r->userId() == id)
                return r;
        }
        return nullptr;
    }
    // Keeps the order of the entries, and QList compares element by element, so expectations on
    // this check order as well as content.
    QList<qint64> selected()
    {
        QList<qint64> ids;
        for (const ChatGroupInvitee &e : page->selection().entries())
            ids.append(e.userId);
        return ids;
    }

    InviteChatGroupFriendsPage *page = nullptr;
};

// With 20 members and a limit of 20 the quota is 0. The three friends stay listed but disabled,
// and a click on one must leave the selection empty and the submit button off.
TEST_F(InvitePageTest, AFullGroupOffersNothingToPick)
{
    World world;
    world.limit = 20;
    world.count = 20;
    auto screen = open(world);
    ASSERT_TRUE(screen->waitFor([&] { return !page->quotaText().isEmpty(); }));
    EXPECT_EQ(page->quotaText(), QStringLiteral("群成员名额已满，暂时不能继续邀请"));
    ASSERT_EQ(page->friendRows().size(), 3);
    for (InviteCandidateRow *r : page->friendRows()) {
        EXPECT_FALSE(r->isEnabled());
    }
    QTest::mouseClick(row(11), Qt::LeftButton);
    EXPECT_TRUE(page->selection().isEmpty());
    EXPECT_FALSE(page->submitButton()->isEnabled());
}

// Both roles get the same managed group from the server, so the missing source tile for the member
// comes from the page's handling of the role and not from missing data. The member's page must
// also send no request for the member list, which is what its notice tells the user.
TEST_F(InvitePageTest, TheQuotaAndTheNoticeFollowTheViewersRole)
{
    const struct
    {
        std::string role;
        QString quota;
        QString notice;
        bool sources;
    } cases[] = {
        {"owner", QStringLiteral("可从 active 好友或管理群成员中选择；最多再邀请 47 人"), QString(),
         true},
        {"member", QStringLiteral("普通成员仅可选择自己的 active 好友；最多再邀请 47 人"),
         QStringLiteral("不会读取完整群成员或待审核名单，是否重复由服务端提交时校验"), false},
    };
    // Each case opens a fresh screen and points page at the new one, so nothing is carried over
    // from the previous role.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        World world;
        world.role = c.role;
        world.managed = json::array({managedGroupJson(8, "跑步群", 12)});
        auto screen = open(world);
        ASSERT_TRUE(screen->waitFor([&] { return page->exclusionNotice() == c.notice; }));
        EXPECT_EQ(page->quotaText(), c.quota);
        EXPECT_EQ(page->sourceTiles().size(), c.sources ? 1 : 0);
        if (c.sources) {
            EXPECT_EQ(page->sourceTiles()[0]->subtitle(), QStringLiteral("12 位 active 成员"));
            EXPECT_EQ(page->sourceTiles()[0]->objectName(),
                      QStringLiteral("invite_source_group_8"));
        }
        EXPECT_EQ(screen->server.count("GET", kMembers), c.sources ? 1 : 0);
        // Selects one friend so that the snapshot shows a ticked row and a counted button.
        QTest::mouseClick(row(12), Qt::LeftButton);
        saveSnapshots(screen->window(),
                      QStringLiteral("invite-friends-") + QString::fromStdString(c.role));
    }
}

// The wait restarts with later typing. The "c" comes 200 ms after "ab", and 249 ms later, 449 ms
// after the first keys, there is still no request. One more millisecond makes 250 since the last
// key, and a single request goes out with "abc".
TEST_F(InvitePageTest, TypingQuicklySearchesOnceForTheLastText)
{
    auto screen = open(World{});
    // Opening the page has already requested friends, so later counts are measured from this
    // baseline.
    const int before = screen->server.count("GET", kFriends);
    screen->server.on("GET", kFriends, FakeReply::envelope(friendsPageJson({12})));
    QTest::keyClicks(page->searchField(), QStringLiteral("ab"));
    screen->advance(std::chrono::milliseconds(200));
    QTest::keyClicks(page->searchField(), QStringLiteral("c"));
    screen->advance(std::chrono::milliseconds(249));
    EXPECT_EQ(screen->server.count("GET", kFriends), before);
    screen->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(
        screen->waitFor([&] { return screen->server.count("GET", kFriends) == before + 1; }));
    const RecordedRequest last = screen->server.requestsTo("GET", kFriends).last();
    EXPECT_EQ(last.query.queryItemValue(QStringLiteral("keyword")), QStringLiteral("abc"));
    // Lets remaining work run, so that a second, late search would show up in the count.
    screen->settle();
    EXPECT_EQ(screen->server.count("GET", kFriends), before + 1);
}

// The user picks 12 and 13 while the members scan hangs. Once the scan reports 12 as an active
// member, the row and the selection entry both go, 13 stays, and no toast appears.
TEST_F(InvitePageTest, AFriendTheScanFindsInTheGroupLeavesTheSelectionSilently)
{
    World world;
    world.holdMembers = true;
    auto screen = open(world);
    QTest::mouseClick(row(12), Qt::LeftButton);
    QTest::mouseClick(row(13), Qt::LeftButton);
    EXPECT_EQ(selected(), (QList<qint64>{12, 13}));
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("邀请(2)"));

    // The request has to reach the server before there is a held reply to release.
    ASSERT_TRUE(screen->waitFor([&] { return screen->server.heldCount() == 1; }));
    screen->server.release(FakeReply::envelope(
        {{"items", {{{"user_id", 12}, {"status", "active"}}}}, {"has_more", false}}));
    ASSERT_TRUE(screen->waitFor([&] { return row(12) == nullptr; }));
    EXPECT_EQ(selected(), (QList<qint64>{13}));
    EXPECT_TRUE(screen->toast().isEmpty());
}

// Submitting during the scan puts the page in the submitting state but sends nothing yet. The scan
// then removes 12, the only pick, so the submission ends with a toast asking for a selection, and
// the invitations endpoint sees no POST.
TEST_F(InvitePageTest, ASubmissionWaitsForTheScanAndSendsNobodyItExcluded)
{
    World world;
    world.holdMembers = true;
    auto screen = open(world);
    QTest::mouseClick(row(12), Qt::LeftButton);
    page->submit();
    EXPECT_TRUE(page->isSubmitting());
    ASSERT_TRUE(screen->waitFor([&] { return screen->server.heldCount() == 1; }));
    screen->server.release(FakeReply::envelope(
        {{"items", {{{"user_id", 12}, {"status", "active"}}}}, {"has_more", false}}));
    ASSERT_TRUE(screen->waitFor([&] { return !page->isSubmitting(); }));
    EXPECT_EQ(screen->toast(), QStringLiteral("请选择可邀请的用户"));
    EXPECT_EQ(screen->server.count("POST", kInvitations), 0);
}

// A refused invitation must leave the selection as it was, and the retry must carry the same
// idempotency key, so that the server can recognise both requests as one submission.
TEST_F(InvitePageTest, AFailedInvitationKeepsItsKeyForTheRetryAndSuccessClosesThePage)
{
    auto screen = open(World{});
    ASSERT_TRUE(screen->waitFor([&] { return page->exclusionNotice().isEmpty(); }));
    QTest::mouseClick(row(13), Qt::LeftButton);
    QTest::mouseClick(row(11), Qt::LeftButton);

    screen->server.enqueue("POST", kInvitations,
                           FakeReply::envelope(nullptr, 42001, QStringLiteral("邀请过于频繁")));
    page->submitButton()->click();
    ASSERT_TRUE(screen->waitFor([&] { return !page->isSubmitting(); }));
    EXPECT_EQ(screen->toast(), QStringLiteral("邀请过于频繁"));
    // The selection keeps the order of the clicks, 13 before 11, while the request body checked at
    // the end lists 11 before 13.
    EXPECT_EQ(selected(), (QList<qint64>{13, 11}));

    json items = json::array();
    // Two active and three pending results give the "2" and "3" in the toast. Only two people were
    // selected, so the numbers must come from the reply and not from the selection.
    for (const char *status : {"active", "active", "pending", "pending", "pending"})
        items.push_back({{"id", items.size() + 1}, {"status", status}});
    screen->server.enqueue("POST", kInvitations, FakeReply::envelope({{"items", items}}));
    page->submitButton()->click();
    ASSERT_TRUE(screen->waitFor([&] { return screen->server.count("POST", kInvitations) == 2; }));
    // Looks the page up again through the screen, because the stored pointer must not be used once
    // the page has closed.
    ASSERT_TRUE(
        screen->waitFor([&] { return screen->page<InviteChatGroupFriendsPage>() == nullptr; }));
    EXPECT_EQ(screen->toast(), QStringLiteral("2 位已直接入群，3 位已提交群审核"));

    const QList<RecordedRequest> sent = screen->server.requestsTo("POST", kInvitations);
    const auto key = sent[0].header("idempotency-key");
    // Without this check two missing headers would compare equal below and the test would pass
    // without any key.
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(sent[1].header("idempotency-key"), key);
    EXPECT_EQ(sent[1].jsonBody(), json::parse(R"({"invitees":[{"user_id":11,"source_type":"friend"},
                                          {"user_id":13,"source_type":"friend"}]})"));
}

// Checks both sides of the threshold: 281 pixels from the end loads nothing, 280 loads the next
// page with the cursor "next" from the first one.
TEST_F(InvitePageTest, MoreFriendsLoadWithin280PixelsOfTheEnd)
{
    World world;
    world.friends = friendsPageJson({}, true, "next");
    for (int id = 100; id < 140; ++id)
        world.friends["items"].push_back({{"friend_user_id", id}, {"nickname", "好友"}});
    auto screen = open(world);
    screen->server.on("GET", kFriends, FakeReply::envelope(friendsPageJson({200})));
    QScrollBar *bar = page->list()->verticalScrollBar();
    // A range above 600 puts the starting position at the top well outside the 280 pixels, and
    // shows that the 40 rows have been laid out.
    ASSERT_TRUE(screen->waitFor([&] { return bar->maximum() > 600; }));
    const int before = screen->server.count("GET", kFriends);
    bar->setValue(bar->maximum() - 281);
    screen->settle();
    EXPECT_EQ(screen->server.count("GET", kFriends), before);
    bar->setValue(bar->maximum() - 280);
    ASSERT_TRUE(
        screen->waitFor([&] { return screen->server.count("GET", kFriends) == before + 1; }));
    EXPECT_EQ(screen->server.requestsTo("GET", kFriends)
                  .last()
                  .query.queryItemValue(QStringLiteral("cursor")),
              QStringLiteral("next"));
}

// Friend 12 is picked first, then the picker for group 8 is opened. Of its three members 42 is the
// current user and is left out, so two rows remain: 12, noted as already chosen as a friend, and
// 31. Picking 31 gives the selection 12, 31, with 8 recorded as the source group of 31.
TEST_F(InvitePageTest, MembersPickedFromAManagedGroupJoinTheSelectionInThePickersOrder)
{
    World world;
    world.managed = json::array({managedGroupJson(8, "跑步群", 3)});
    auto screen = open(world);
    ASSERT_TRUE(screen->waitFor([&] { return page->exclusionNotice().isEmpty(); }));
    QTest::mouseClick(row(12), Qt::LeftButton);
    // This is the member list of the managed group 8, a different route from kMembers, which
    // belongs to group 5.
    screen->server.enqueue("GET", QStringLiteral("/api/v1/chat-groups/8/members"),
                           FakeReply::envelope({{"items",
                                                 {{{"user_id", 12}, {"nickname", "好友12"}},
                                                  {{"user_id", 31}, {"nickname", "队友"}},
                                                  {{"user_id", 42}, {"nickname", "我"}}}},
                                                {"has_more", false}}));
    ASSERT_EQ(page->sourceTiles().size(), 1);
    page->sourceTiles()[0]->click();
    auto *picker = screen->page<ManagedGroupMemberPickerPage>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(screen->waitFor([&] { return picker->rows().size() == 2; }));
    EXPECT_EQ(picker->rows()[0]->note(), QStringLiteral("已通过 active 好友选择"));
    QTest::mouseClick(picker->rows()[1], Qt::LeftButton);
    picker->doneButton()->click();
    ASSERT_TRUE(screen->waitFor([&] { return page->selection().size() == 2; }));
    EXPECT_EQ(selected(), (QList<qint64>{12, 31}));
    EXPECT_EQ(page->selection().find(31)->sourceChatGroupId, 8);
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("邀请(2)"));
}

// A role outside the group's known ones gets a status text, and the page does not even ask for the
// viewer's managed groups.
TEST_F(InvitePageTest, SomeoneWhoIsNoActiveMemberIsToldSo)
{
    World world;
    world.role = "guest";
    auto screen = open(world);
    EXPECT_EQ(page->statusText(), QStringLiteral("仅 active 群成员可以邀请好友"));
    EXPECT_EQ(screen->server.count("GET", kMine), 0);
}

} // namespace
