// The chat page of a group: the notice under the bar, the banner that says
// why nothing can be sent, the member panel behind "@" and the senders'
// names and badges, in an offscreen window on the virtual clock.

#include "app/components/conversation/composer/composer_text_edit.h"
#include "app/components/conversation/composer/conversation_composer.h"
#include "app/components/conversation/composer/conversation_mention_panel.h"
#include "app/components/conversation/group/group_input_restriction_banner.h"
#include "app/components/conversation/group/group_notice_banner.h"
#include "app/components/conversation/timeline/conversation_message_timeline.h"
#include "app/pages/conversation/conversation_page.h"
#include "app/viewmodels/conversation/conversation_group_context.h"
#include "app/viewmodels/conversation/mention_controller.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/viewmodels/conversation/conversation_page_world.h"

#include <QAccessible>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The 7 in these paths has to match the chatGroupId given to the page and the id in the detail
// JSON, or the page would ask for a path that has no reply here.
const QString kGroupPath = QStringLiteral("/api/v1/chat-groups/7");
const QString kResolvePath = QStringLiteral("/api/v1/im/user-profiles/resolve");
const QString kCandidatesPath = QStringLiteral("/api/v1/chat-groups/7/mention-candidates");

// The minute becomes the sending time, which is what makes one speaker more recent than another in
// the mention test.
ImMessagePtr spoken(const ImConversationKey &key, const QString &id, int minute,
                    const QString &sender, const QString &text)
{
    ImMessage m;
    m.providerMessageId = id;
    m.conversationKey = key;
    m.senderImUserId = sender;
    m.text = text;
    m.sentAt = minuteOf(minute);
    return makeImMessage(std::move(m));
}

// Holds one group chat page in a window. A test registers its extra replies and messages first,
// then calls show(), which builds the page and waits for it to load.
class ConversationGroupPageTest : public ::testing::Test
{
protected:
    ConversationPage *show(nlohmann::json detail)
    {
        // Registered before the page exists, because the page asks for the group detail as it
        // loads.
        world.server.on("GET", kGroupPath, FakeReply::envelope(detail));
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The scope hands the world's container to the widgets below it, the same container the
        // page receives directly, so both see the same fake server and clock.
        auto *scope = new ProviderScope(world.container());
        layout->addWidget(scope);
        ConversationPageArgs args;
        args.conversation = world.group;
        args.chatGroupId = 7;
        auto *page = new ConversationPage(world.container(), std::move(args));
        scope->setChild(page);
        window->resize(480, 720);
        window->show();
        // Settling lets the page's state finish loading; draining the events afterwards lets the
        // widgets catch up with that state before a test looks at them.
        world.settle(*page->state());
        drainEvents();
        return page;
    }
    // Starts from the common group detail and replaces only the notice, so a test can still alter
    // other parts, such as the membership, before passing it to show().
    nlohmann::json detail(const QString &notice)
    {
        nlohmann::json d = groupDetailJson(7, world.group.targetId);
        d["pinned_notice"] = notice.toStdString();
        return d;
    }
    void picture(const QString &name) { saveSnapshots(*window, name); }
    // One sender for each of the three roles. The names differ from the user ids, so a row that
    // shows a name must have taken it from this reply.
    void serveProfiles()
    {
        world.server.on("POST", kResolvePath,
                        FakeReply::envelope({{"profiles",
                                              {{{"im_user_id", "im-star"},
                                                {"display_name", "星星"},
                                                {"role", "owner"},
                                                {"profile_version", 1},
                                                {"membership_version", 1}},
                                               {{"im_user_id", "im-bo"},
                                                {"display_name", "博"},
                                                {"role", "admin"},
                                                {"profile_version", 1},
                                                {"membership_version", 1}},
                                               {{"im_user_id", "im-cy"},
                                                {"display_name", "晨阳"},
                                                {"role", "member"},
                                                {"profile_version", 1},
                                                {"membership_version", 1}}}}}));
    }

    // Declared before the window, so it is destroyed after it: the page inside the window uses the
    // world's container and must not outlive it.
    ConversationPageWorld world;
    std::unique_ptr<QWidget> window;
};

TEST_F(ConversationGroupPageTest, AMutedViewerSeesWhyAboveADisabledComposerUntilTheMuteEnds)
{
    nlohmann::json d = detail(QStringLiteral("周六早上八点在东门集合，记得带水和干粮"));
    // Counted from the virtual clock, not the machine's, so the mute is always two hours ahead
    // when the page opens and ends exactly when the test moves time.
    const QDateTime until = world.clock->nowUtc().addSecs(2 * 3600);
    d["membership"]["mute_until"] = until.toString(Qt::ISODate).toStdString();
    ConversationPage *page = show(d);

    GroupNoticeBanner *notice = page->noticeBanner();
    ASSERT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->objectName(), QStringLiteral("im_group_notice"));
    // The banner puts a heading before the bare notice. A notice that already begins with that
    // heading is kept as it is, which the long notice in the next test relies on.
    EXPECT_EQ(notice->notice(), QStringLiteral("最新公告: 周六早上八点在东门集合，记得带水和干粮"));
    EXPECT_EQ(notice->accessibleName(), notice->notice());

    GroupInputRestrictionBanner *banner = page->restrictionBanner();
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->objectName(), QStringLiteral("im_group_input_restriction"));
    // The same formatter is used for the expected text, so this checks the sentence and the
    // moment, not the format of the date.
    EXPECT_EQ(banner->text(), QStringLiteral("你已被禁言至 ") + formatMuteUntil(until));
    EXPECT_EQ(banner->accessibleName(), banner->text());
    EXPECT_FALSE(page->composer()->textField()->isEnabled());
    picture(QStringLiteral("conversation_group_muted"));

    // Goes 100 ms beyond the end of the mute so that its timer has fired. No new reply is served:
    // the page must lift the restriction by itself when the time comes.
    world.advance(2h + 100ms);
    drainEvents();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_TRUE(page->composer()->textField()->isEnabled());
}

TEST_F(ConversationGroupPageTest, ALongNoticeShowsOnTwoLinesEndingInAnEllipsis)
{
    const QString longNotice =
        QStringLiteral("最新公告：本周六早上八点在东门集合，路线是从山脚的停车场出发沿着溪边的小路"
                       "一直走到观景台，中午在山顶的平台休息吃午饭，下午三点前原路返回，"
                       "请大家带好饮用水、雨具和防晒用品，有任何问题请在群里告诉我");
    ConversationPage *page = show(detail(longNotice));
    GroupNoticeBanner *notice = page->noticeBanner();
    ASSERT_TRUE(notice->isVisible());
    // The shown text already contains its line break, so a single newline means two lines. The
    // accessible name keeps the full notice, and a screen reader loses nothing to the cut.
    const QString shown = notice->shownText();
    EXPECT_EQ(shown.count(QLatin1Char('\n')), 1) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(notice->accessibleName(), longNotice);
    picture(QStringLiteral("conversation_group_notice"));

    // Two hundred wide characters cannot fit two lines of 300 pixels and are cut. The last text
    // has line breaks of its own, yet comes out as one line at 3000 pixels: the breaks are folded
    // before the text is laid out again.
    const struct
    {
        QString text;
        int width;
        int lines;
        bool cut;
    } cases[] = {
        {QStringLiteral("短公告"), 300, 1, false},
        {QString(200, QChar(u'字')), 300, 2, true},
        {QStringLiteral("第一行\n第二行\n第三行"), 3000, 1, false},
    };
    for (const auto &c : cases) {
        // The last argument is the greatest number of lines; the result joins them with newlines,
        // hence the count plus one below.
        const QString cut = elideToLines(c.text, notice->font(), c.width, 2);
        EXPECT_EQ(cut.count(QLatin1Char('\n')) + 1, c.lines) << c.text.toStdString();
        EXPECT_EQ(cut.endsWith(QChar(0x2026)), c.cut) << c.text.toStdString();
    }
}

TEST_F(ConversationGroupPageTest,
       TypingTheAtSignListsMembersWithTheLastSpeakerFirstAndAPickInsertsIt)
{
    // The member im-cy speaks last, at minute 2, while the server lists that member third. Only
    // sorting by the latest message can bring the name 晨阳 to the first row.
    world.fake->messages = {spoken(world.group, "m1", 1, "im-bo", QStringLiteral("早")),
                            spoken(world.group, "m2", 2, "im-cy", QStringLiteral("出发了吗"))};
    world.server.on(
        "GET", kCandidatesPath,
        FakeReply::envelope({{"items",
                              {{{"user_id", 1}, {"nickname", "阿安"}, {"im_user_id", "im-an"}},
                               {{"user_id", 2}, {"nickname", "博"}, {"im_user_id", "im-bo"}},
                               {{"user_id", 3},
                                {"nickname", "晨阳"},
                                {"im_user_id", "im-cy"},
                                {"role", "admin"}}}}}));
    ConversationPage *page = show(detail(QString()));
    // An empty notice does not leave the banner blank; it shows a placeholder.
    EXPECT_EQ(page->noticeBanner()->notice(), QStringLiteral("暂无群公告"));

    ComposerTextEdit *field = page->composer()->textField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("@"));
    ConversationMentionPanel *panel = page->composer()->mentionPanel();
    // The candidates come back from the fake server in real time, so the test polls and drains
    // events until the three rows are built.
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return panel->rows().size() == 3;
    }));
    EXPECT_TRUE(panel->isVisible());
    // One typed sign leads to one request, even though several rounds of events have passed by
    // now.
    EXPECT_EQ(world.server.count("GET", kCandidatesPath), 1);
    EXPECT_TRUE(panel->rows().first()->accessibleName().contains(QStringLiteral("晨阳")))
        << panel->rows().first()->accessibleName().toStdString();
    picture(QStringLiteral("conversation_group_mentions"));

    QTest::mouseClick(panel->rows().first(), Qt::LeftButton);
    drainEvents();
    // The picked name replaces the typed sign and is followed by a space, ready for further
    // typing. The mention is also recorded beside the text, which the text alone would not show.
    EXPECT_EQ(page->textController()->text(), QStringLiteral("@晨阳 "));
    ASSERT_EQ(page->textController()->mentions().size(), 1);
    EXPECT_FALSE(panel->isVisible());
    // Closing the panel must end the search as well, not merely hide its rows.
    EXPECT_TRUE(page->state()->groupContext().mentionSearch().isIdle());
}

TEST_F(ConversationGroupPageTest, SendersShowTheirGroupNamesAndManagersTheirBadges)
{
    serveProfiles();
    world.fake->messages = {spoken(world.group, "m1", 1, "im-star", QStringLiteral("集合")),
                            spoken(world.group, "m2", 2, "im-bo", QStringLiteral("收到")),
                            spoken(world.group, "m3", 3, "im-cy", QStringLiteral("好的"))};
    ConversationPage *page = show(detail(QStringLiteral("最新公告 出发")));
    // Names and badges arrive separately from the messages. Reading the rows before the three
    // profiles are in would find them without either.
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return page->state()->groupContext().memberProfiles().size() == 3;
    }));
    drainEvents();
    ConversationMessageTimeline *timeline = page->timeline();
    ASSERT_EQ(timeline->count(), 3);
    // Reads the text a row offers to assistive tools, which carries the sender's name and badge
    // and can be compared without looking at pixels.
    const auto rowText = [&](int row) {
        return timeline->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
    };
    EXPECT_TRUE(rowText(0).contains(QStringLiteral("星星"))) << rowText(0).toStdString();
    EXPECT_TRUE(rowText(0).contains(QStringLiteral("群主"))) << rowText(0).toStdString();
    EXPECT_TRUE(rowText(1).contains(QStringLiteral("管理员"))) << rowText(1).toStdString();
    EXPECT_TRUE(rowText(2).contains(QStringLiteral("晨阳"))) << rowText(2).toStdString();
    // An ordinary member gets a name but no badge; only the owner and the admin are marked.
    EXPECT_FALSE(rowText(2).contains(QStringLiteral("成员"))) << rowText(2).toStdString();
    picture(QStringLiteral("conversation_group_senders"));
}

} // namespace
