// "内容管理" against a loopback service: the scope line, the cards of live
// and processed items, the buttons an own and another's item offer with and
// without hiding, paging within 180 pixels of the end with only the cards in
// view alive, and the community picker applying "全部社区" to both lists.
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/pages/creator_content/creator_comments_page.h"
#include "app/pages/creator_content/creator_community_picker.h"
#include "app/pages/creator_content/creator_content_management_page.h"
#include "app/pages/creator_content/managed_comment_card.h"
#include "app/pages/creator_content/managed_comment_row_widget.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;
using test::RecordedRequest;

const QString kComments = QStringLiteral("/api/v2/me/community-comment-management");
const QString kPosts = QStringLiteral("/api/v2/me/community-post-management");
const QString kCommunities = QStringLiteral("/api/v2/me/community-comment-management/communities");
const QString kCapabilities = QStringLiteral("/api/v1/me/moderation-capabilities");

// The signed-in user is 42; items alternate between 42 and 9. Item 3 is a
// held "spam" comment with a note.
struct ContentWorld
{
    bool canHide = true;
    int total = 60;
    int pageSize = 20;

    json item(const char *type, int n) const
    {
        json entry = {{"target_type", type},
                      {"id", n},
                      {"user_id", n % 2 == 0 ? 42 : 9},
                      {"post_id", 700 + n},
                      {"community_id", 5},
                      {"author_name", n % 2 == 0 ? "我自己" : "阿青"},
                      {"content", "第 " + std::to_string(n) + " 条内容"},
                      {"community_name", "私密社群"},
                      {"post_title", "城市漫步路线征集"},
                      {"status", "published"},
                      {"created_at", "2026-12-16T06:00:00Z"}};
        if (n == 1)
            entry["reply_content"] = "楼上说得对";
        if (n == 3) {
            entry["status"] = "deleted";
            entry["deleted_at"] = "2026-12-16T07:05:00Z";
            entry["actor_name"] = "林间晚风";
            entry["delete_reason_code"] = "spam";
            entry["delete_reason_note"] = "多次发布引流链接";
        }
        return entry;
    }

    FakeReply list(const char *type, const RecordedRequest &request) const
    {
        const int from = request.query.queryItemValue(QStringLiteral("cursor")).toInt();
        json items = json::array();
        for (int n = from + 1; n <= std::min(total, from + pageSize); ++n)
            items.push_back(item(type, n));
        const bool more = from + pageSize < total;
        return FakeReply::envelope(
            {{"items", items},
             {"has_more", more},
             {"next_cursor", more ? json(std::to_string(from + pageSize)) : json(nullptr)}});
    }
};

class ContentScreen : public test::RoutedPageScreen
{
public:
    explicit ContentScreen(const QString &location,
                           const std::function<void(ContentWorld &)> &prepare = {})
        : world(std::make_shared<ContentWorld>())
    {
        if (prepare)
            prepare(*world);
        build(
            {},
            [](ProviderContainer &c) {
                const auto creatorOf = [](const RouteState &state) -> std::optional<qint64> {
                    const auto id = state.queryParameter(QStringLiteral("creator_id"));
                    return id ? std::optional<qint64>(id->toLongLong()) : std::nullopt;
                };
                return std::vector<RouteEntry>{
                    Route{.path = QStringLiteral("/mine/creator-content-management"),
                          .builder =
                              [&c, creatorOf](const RouteState &state) {
                                  return new CreatorContentManagementPage(
                                      c, creatorOf(state),
                                      state.queryParameter(QStringLiteral("creator_name")),
                                      ManagedContentKind::post);
                              }},
                    Route{.path = QStringLiteral("/mine/creator-comments"),
                          .builder =
                              [&c, creatorOf](const RouteState &state) {
                                  return new CreatorContentManagementPage(
                                      c, creatorOf(state),
                                      state.queryParameter(QStringLiteral("creator_name")),
                                      ManagedContentKind::comment);
                              }},
                };
            },
            QSize(400, 760));
        std::shared_ptr<ContentWorld> shared = world;
        open(location, [this, shared] {
            server.on("GET", kComments,
                      [shared](const RecordedRequest &r) { return shared->list("comment", r); });
            server.on("GET", kPosts,
                      [shared](const RecordedRequest &r) { return shared->list("post", r); });
            server.on("GET", kCapabilities, [shared](const RecordedRequest &) {
                return FakeReply::envelope({{"enabled", true}, {"can_hide", shared->canHide}});
            });
            server.on("GET", kCommunities,
                      FakeReply::envelope({{"items", json::array({
                                                         {{"id", 5}, {"name", "私密社群"}},
                                                         {{"id", 6}, {"name", "周末探店团"}},
                                                     })},
                                           {"has_more", false}}));
        });
    }
    ~ContentScreen() override { server.holdEverything(); }

    CreatorContentManagementPage *management() const
    {
        return page<CreatorContentManagementPage>();
    }
    CreatorCommentsPage *comments() const { return management()->tab(ManagedContentKind::comment); }
    ManagedCommentCard *card(qint64 id) const
    {
        for (ManagedCommentRowWidget *row : comments()->rowWidgets())
            if (row->row().kind == ManagedCommentRow::Kind::item && row->row().item.id == id)
                return row->card();
        return nullptr;
    }
    // The comments, and what the viewer may do with them (read apart), are in.
    bool loaded()
    {
        const bool in = waitFor([&] {
            return management() && !comments()->state().loading &&
                   !comments()->state().items.isEmpty() && card(1) != nullptr &&
                   networkQuiet();
        });
        // The cards take up the capabilities on a later turn.
        settle();
        return in;
    }

    std::shared_ptr<ContentWorld> world;
};

TEST(CreatorContentPage, CardsShowLiveAndProcessedItemsWithTheirActions)
{
    ContentScreen screen(QStringLiteral("/mine/creator-comments"));
    ASSERT_TRUE(screen.loaded());
    CreatorContentManagementPage &page = *screen.management();
    EXPECT_EQ(page.scopeNotice()->text(), QStringLiteral("管理范围：我的自建社区"));
    EXPECT_EQ(page.currentTab(), 1);
    EXPECT_EQ(page.communityRow()->value(), QStringLiteral("全部社区"));
    EXPECT_FALSE(screen.comments()->hidingNotice()->isVisible());

    ManagedCommentCard *other = screen.card(1);
    EXPECT_EQ(other->replyLabel()->text(), QStringLiteral("回复：楼上说得对"));
    EXPECT_EQ(other->sourceLabel()->text(), QStringLiteral("来自 私密社群"));
    EXPECT_EQ(other->postLabel()->accessibleName(), QStringLiteral("关联帖子：城市漫步路线征集"));
    EXPECT_EQ(other->actionButton()->text(), QStringLiteral("违规处理"));
    EXPECT_TRUE(other->actionButton()->isEnabled());
    EXPECT_EQ(screen.card(2)->actionButton()->text(), QStringLiteral("删除"));

    ManagedCommentCard *held = screen.card(3);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->bodyLabel()->text(), QStringLiteral("系统提示：评论已停止展示"));
    EXPECT_TRUE(held->processedLabel()->text().startsWith(QStringLiteral("林间晚风 · ")));
    EXPECT_TRUE(
        held->processedLabel()->text().endsWith(QStringLiteral("\n垃圾广告：多次发布引流链接")));
    EXPECT_FALSE(held->actionButton()->isVisible()) << "a processed item offers no action";
    EXPECT_TRUE(held->openButton()->isEnabled()) << "a stopped comment still opens its post";
    EXPECT_FALSE(held->replyLabel()->isVisible());

    QAccessibleInterface *action = QAccessible::queryAccessibleInterface(other->actionButton());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(QAccessible::Name), QStringLiteral("违规处理"));
    test::saveSnapshots(screen.window(), QStringLiteral("creator_content_comments"));
}

TEST(CreatorContentPage, WithoutHidingOwnItemsStillOfferDeleteAndOthersAreDisabled)
{
    ContentScreen screen(
        QStringLiteral("/mine/creator-comments?creator_id=3007&creator_name=%E6%98%9F"),
        [](ContentWorld &w) { w.canHide = false; });
    ASSERT_TRUE(screen.loaded());
    ASSERT_TRUE(screen.waitFor([&] { return screen.comments()->hidingNotice()->isVisible(); }));
    EXPECT_EQ(screen.management()->scopeNotice()->text(), QStringLiteral("管理范围：星的自建社区"));
    EXPECT_EQ(screen.server.requestsTo("GET", kComments).first().query.queryItemValue("creator_id"),
              "3007");
    ManagedCommentCard *own = screen.card(2);
    ManagedCommentCard *other = screen.card(1);
    EXPECT_EQ(own->actionButton()->text(), QStringLiteral("删除"));
    EXPECT_TRUE(own->actionButton()->isEnabled());
    EXPECT_EQ(other->actionButton()->text(), QStringLiteral("违规处理"));
    EXPECT_TRUE(other->actionButton()->isVisible()) << "disabled, not hidden";
    EXPECT_FALSE(other->actionButton()->isEnabled());
    test::saveSnapshots(screen.window(), QStringLiteral("creator_content_no_hiding"));
}

TEST(CreatorContentPage, ScrollingNearTheEndLoadsMoreWithOnlyTheCardsInViewAlive)
{
    ContentScreen screen(QStringLiteral("/mine/creator-comments"),
                         [](ContentWorld &w) { w.total = 200; });
    ASSERT_TRUE(screen.loaded());
    CreatorCommentsPage &comments = *screen.comments();
    EXPECT_EQ(screen.server.requestsTo("GET", kComments).size(), 1) << "a long first page waits";
    QScrollBar *bar = comments.list()->verticalScrollBar();
    for (int round = 0; round < 4; ++round) {
        const qsizetype before = comments.state().items.size();
        bar->setValue(bar->maximum() - CreatorCommentsPage::loadMoreDistance + 20);
        ASSERT_TRUE(screen.waitFor([&] {
            return !comments.state().loading && comments.state().items.size() > before;
        })) << round;
        screen.settle();
    }
    EXPECT_EQ(comments.state().items.size(), 100);
    const int alive = comments.findChildren<ManagedCommentRowWidget *>().size();
    EXPECT_LE(alive, comments.rowWidgets().size() + 4);
    EXPECT_LT(alive, 20);
    // Well before the end nothing more loads.
    const int requests = screen.server.requestsTo("GET", kComments).size();
    bar->setValue(0);
    screen.settle();
    EXPECT_EQ(screen.server.requestsTo("GET", kComments).size(), requests);
}

TEST(CreatorContentPage, ThePickersChoiceReloadsBothLists)
{
    ContentScreen screen(QStringLiteral("/mine/creator-content-management"));
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.management() &&
               !screen.management()->tab(ManagedContentKind::post)->state().loading;
    }));
    CreatorContentManagementPage &page = *screen.management();
    page.applyCommunity(ManagedCommunity{6, QStringLiteral("周末探店团")});
    ASSERT_TRUE(screen.waitFor([&] { return page.communityRow()->value() == "周末探店团"; }));
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.server.requestsTo("GET", kComments)
                   .last()
                   .query.queryItemValue("community_id") == "6";
    }));

    QTest::mouseClick(page.communityRow(), Qt::LeftButton);
    CreatorCommunityPicker *picker = nullptr;
    ASSERT_TRUE(screen.waitFor([&] {
        picker = screen.window().findChild<CreatorCommunityPicker *>();
        return picker && picker->rows().size() == 3;
    }));
    EXPECT_EQ(picker->rows()[0].community.name, QStringLiteral("全部社区"));
    EXPECT_TRUE(picker->rows()[2].current) << "the current community is marked";
    test::saveSnapshots(screen.window(), QStringLiteral("creator_content_picker"));
    const int posts = screen.server.requestsTo("GET", kPosts).size();
    const int comments = screen.server.requestsTo("GET", kComments).size();
    picker->choose(picker->rows()[0].community);
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.server.requestsTo("GET", kPosts).size() == posts + 1 &&
               screen.server.requestsTo("GET", kComments).size() == comments + 1;
    }));
    EXPECT_FALSE(screen.server.requestsTo("GET", kPosts).last().query.hasQueryItem("community_id"));
    EXPECT_FALSE(
        screen.server.requestsTo("GET", kComments).last().query.hasQueryItem("community_id"));
    ASSERT_TRUE(screen.waitFor([&] { return page.communityRow()->value() == "全部社区"; }));
}

} // namespace
} // namespace orvat
