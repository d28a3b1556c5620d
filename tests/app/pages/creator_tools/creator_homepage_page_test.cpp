// "创作者主页" over a loopback service: the draft and its dirtiness, the
// work picker, saving with a version conflict, and leaving with edits.
#include "app/components/creator_homepage_edit/featured_works_editor.h"
#include "app/pages/creator_application/creator_access_gate.h"
#include "app/pages/creator_homepage_edit/creator_homepage_page.h"
#include "app/pages/creator_homepage_edit/creator_work_picker_sheet.h"
#include "creator_tools_screen.h"
#include "framework/async/spawn.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QListView>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Edits the creator homepage as a draft and compares it with what the server sent. HomepageScreen
// loads a document of version 3 with works 1 and 2 unless a test gives another, and waits until
// the works editor is visible. Tests then change the draft through keys, accessibility actions,
// the picker or the page's methods, and read it back with draftIds(). Saving sends the draft with
// the loaded version, so the tests can play a success or a conflict by choosing the PATCH reply.
const QString kHomepage = QStringLiteral("/api/v1/me/creator-homepage");
const QString kMyPosts = QStringLiteral("/api/v1/me/posts");

json work(qint64 id, const char *title)
{
    return {{"post_id", id},
            {"title", title},
            {"cover_url", ""},
            {"view_count", 12345},
            {"like_count", 20000}};
}

// The version comes back in the If-Match header of a save, so a test that plays a newer document
// has to raise it.
json homepage(qint64 version, json works, const char *intro = "每周更新城市漫步")
{
    return {{"creator_id", 7},
            {"certification_name", "米拉"},
            {"verified_at", "2024-03-05T08:07:00+08:00"},
            {"industry_tags", {"摄影", "看展"}},
            {"intro", intro},
            {"version", version},
            {"community_count", 2},
            {"group_count", 1},
            {"featured_works", works}};
}

// The list of posts says "id" where a featured work says "post_id", and it has the post_type that
// the picker filters by.
json creatorPost(qint64 id, const char *title)
{
    return {{"id", id},          {"post_type", "creator"}, {"title", title},
            {"content", "正文"}, {"view_count", 10},       {"like_count", 3}};
}

// The QPointer is a by-value parameter, so it lives in the coroutine's frame and reads as null if
// the router is gone by the time the body runs.
QCoro::Task<> goBack(QPointer<Router> router)
{
    if (router)
        co_await router->back();
}

class HomepageScreen : public CreatorToolsScreen
{
public:
    explicit HomepageScreen(json document = homepage(3, {work(1, "第一篇"), work(2, "第二篇")}))
    {
        server.on("GET", kHomepage, FakeReply::envelope(document));
        show(QStringLiteral("/mine/creator-homepage"));
        waitUntilShown([this] { return loaded(); });
    }
    CreatorHomepagePage *page() const { return find<CreatorHomepagePage>(); }
    // The page exists before its document has arrived; the works editor becomes visible with the
    // content.
    bool loaded() const { return page() && page()->worksEditor()->isVisible(); }
    QList<qint64> draftIds() const { return creatorFeaturedPostIds(page()->draftWorks()); }
    // Alt is the default because Alt with an arrow key moves a row. Time is advanced afterwards so
    // that the test reads the new order.
    void press(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::AltModifier)
    {
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key(key), modifiers);
        advance(50ms);
    }
};

TEST(CreatorHomepagePage, ReorderingAndBackLeavesThePageClean)
{
    HomepageScreen screen;
    CreatorHomepagePage *page = screen.page();
    ASSERT_EQ(screen.draftIds(), (QList<qint64>{1, 2}));
    EXPECT_FALSE(page->isDirty());
    EXPECT_FALSE(page->saveButton()->isEnabled());
    saveSnapshots(screen.window(), QStringLiteral("creator_homepage_clean"));

    // Alt+Down on the first row turns 1, 2 into 2, 1, so work 1 is now in row 1, the one moved
    // back below.
    screen.press(page->worksEditor()->rows()[0], Qt::Key_Down);
    EXPECT_EQ(screen.draftIds(), (QList<qint64>{2, 1}));
    EXPECT_TRUE(page->isDirty());
    EXPECT_TRUE(page->saveButton()->isEnabled());

    // The same move through assistive technology: the row's "上移" action.
    FeaturedWorkRow *moved = page->worksEditor()->rows()[1];
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(moved);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->actionInterface(), nullptr);
    EXPECT_EQ(row->actionInterface()->actionNames().first(), QStringLiteral("上移"));
    row->actionInterface()->doAction(QStringLiteral("上移"));
    screen.advance(50ms);
    EXPECT_EQ(screen.draftIds(), (QList<qint64>{1, 2}));
    // Dirty means different from the loaded document, not touched: two moves that cancel out leave
    // nothing to save.
    EXPECT_FALSE(page->isDirty());
}

TEST(CreatorHomepagePage, WithThreeWorksAddingOnlySaysTheLimit)
{
    HomepageScreen screen(homepage(3, {work(1, "a"), work(2, "b"), work(3, "c")}));
    // Three works are the limit, so openPicker() must stop at the toast, before it makes a sheet
    // or asks for posts.
    screen.page()->openPicker();
    screen.advance(100ms);
    EXPECT_EQ(screen.toast(), QStringLiteral("置顶作品最多3篇"));
    EXPECT_EQ(screen.find<CreatorWorkPickerSheet>(), nullptr);
    EXPECT_EQ(screen.server.count("GET", kMyPosts), 0);
}

TEST(CreatorHomepagePage, APickerPageOfFeaturedWorksAddsNothingAndPagesOn)
{
    HomepageScreen screen(homepage(3, {work(1, "a")}));
    // The first page, asked for without a cursor, holds one post that is already featured. The
    // second has that post again, a new creator post and a personal one, so 5 alone is left to
    // choose.
    screen.server.on("GET", kMyPosts, [](const RecordedRequest &request) {
        if (request.query.queryItemValue(QStringLiteral("cursor")).isEmpty())
            return FakeReply::envelope(
                {{"items", {creatorPost(1, "已置顶")}}, {"next_cursor", "c2"}, {"has_more", true}});
        // has_more is true here while the cursor is empty. The picker has to go by the cursor:
        // asking again without one would fetch the first page once more.
        return FakeReply::envelope({{"items",
                                     {creatorPost(1, "已置顶"),
                                      creatorPost(5, "新作品"),
                                      {{"id", 6}, {"post_type", "personal"}, {"title", "日常"}}}},
                                    {"next_cursor", ""},
                                    {"has_more", true}});
    });
    screen.page()->openPicker();
    auto *picker = screen.waitForShown<CreatorWorkPickerSheet>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(screen.waitUntilShown([&] { return !picker->loading(); }));
    // Filtering can empty a page without ending the list, so the footer must still offer more.
    EXPECT_TRUE(picker->candidates().isEmpty());
    EXPECT_EQ(picker->footerText(), QStringLiteral("加载更多"));
    saveSnapshots(screen.window(), QStringLiteral("creator_work_picker"));

    picker->loadMore();
    ASSERT_TRUE(screen.waitUntilShown([&] { return !picker->loading(); }));
    ASSERT_EQ(picker->candidates().size(), 1) << "only a creator post not featured yet";
    EXPECT_EQ(picker->footerText(), QString()) << "an empty cursor ends paging";
    // The chosen work goes to the end of the draft: 1 becomes 1, 5.
    picker->choose(0);
    ASSERT_TRUE(screen.waitUntilShown([&] { return screen.draftIds().size() == 2; }));
    EXPECT_EQ(screen.draftIds(), (QList<qint64>{1, 5}));
    EXPECT_EQ(screen.page()->draftWorks().last().title, QStringLiteral("新作品"));
}

TEST(CreatorHomepagePage, AVersionConflictKeepsTheDraftUntilReloadIsChosen)
{
    HomepageScreen screen;
    CreatorHomepagePage *page = screen.page();
    page->introField()->setPlainText(QStringLiteral("新的简介"));
    // This answer stays in place for both saves of the test, so the second one conflicts again and
    // brings the dialog back.
    screen.server.on(
        "PATCH", kHomepage,
        FakeReply::envelope(nullptr, 40904, QStringLiteral("创作者主页已被更新"), 409));
    tap(page->saveButton());
    ASSERT_TRUE(screen.pressDialog(QStringLiteral("creator-homepage-conflict"),
                                   QStringLiteral("继续编辑")));
    EXPECT_EQ(page->introField()->toPlainText(), QStringLiteral("新的简介"));
    EXPECT_TRUE(page->isDirty());
    const auto patch = screen.server.requestsTo("PATCH", kHomepage).first();
    // The version is sent in quotes, as HTTP requires of an entity tag: 3 becomes "3".
    EXPECT_EQ(patch.header("if-match"), QByteArray("\"3\""));
    EXPECT_EQ(patch.jsonBody()["featured_post_ids"], json::array({1, 2}));

    // The newer document has one work and another intro, so the checks can tell that the reload
    // replaced both parts of the draft.
    screen.server.on("GET", kHomepage,
                     FakeReply::envelope(homepage(4, {work(2, "第二篇")}, "别处改的")));
    tap(page->saveButton());
    ASSERT_TRUE(screen.pressDialog(QStringLiteral("creator-homepage-conflict"),
                                   QStringLiteral("重新加载")));
    ASSERT_TRUE(screen.waitUntilShown(
        [&] { return page->introField()->toPlainText() == QStringLiteral("别处改的"); }));
    EXPECT_EQ(screen.draftIds(), QList<qint64>{2});
    EXPECT_FALSE(page->isDirty());
}

TEST(CreatorHomepagePage, ASavedDraftIsTheNewBaseline)
{
    HomepageScreen screen;
    CreatorHomepagePage *page = screen.page();
    page->introField()->setPlainText(QStringLiteral("  新的简介 "));
    // The argument is a post id, not a position: removing 1 from 1, 2 leaves 2 in the body below,
    // while position 1 would have left 1.
    page->removeWork(1);
    screen.server.on("PATCH", kHomepage,
                     FakeReply::envelope(homepage(4, {work(2, "第二篇")}, "新的简介")));
    tap(page->saveButton());
    ASSERT_TRUE(screen.waitUntilShown(
        [&] { return screen.toast() == QStringLiteral("创作者主页已保存"); }));
    const json body = screen.server.requestsTo("PATCH", kHomepage).first().jsonBody();
    // Compares the whole body, so the intro must be trimmed and no other field may be sent.
    EXPECT_EQ(body, (json{{"intro", "新的简介"}, {"featured_post_ids", {2}}}));
    // The reply becomes the new baseline, and the field takes its trimmed intro.
    ASSERT_TRUE(screen.waitUntilShown([&] { return !page->isDirty(); }));
    EXPECT_EQ(page->introField()->toPlainText(), QStringLiteral("新的简介"));
}

TEST(CreatorHomepagePage, LeavingWithEditsAsksFirst)
{
    HomepageScreen screen;
    screen.page()->introField()->setPlainText(QStringLiteral("没保存的"));
    // Going back waits for the answer to the dialog, so it is spawned; the test has to go on
    // running to press the button.
    spawn(goBack(&screen.router()), QStringLiteral("test.back"));
    ASSERT_TRUE(
        screen.pressDialog(QStringLiteral("creator-homepage-discard"), QStringLiteral("继续编辑")));
    EXPECT_EQ(screen.router().location(), QStringLiteral("/mine/creator-homepage"));

    // Staying must not use up the question: a second attempt asks again, and giving up the edits
    // lets it go through.
    spawn(goBack(&screen.router()), QStringLiteral("test.back"));
    ASSERT_TRUE(
        screen.pressDialog(QStringLiteral("creator-homepage-discard"), QStringLiteral("放弃修改")));
    ASSERT_TRUE(screen.waitUntilShown(
        [&] { return screen.router().location() == QStringLiteral("/home"); }));
}

} // namespace
