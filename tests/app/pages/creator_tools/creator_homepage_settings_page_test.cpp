// "专属主页编辑" over a loopback service: the cover flow through the crop
// page, saving with one upload per crop, the conflict rule, the rows' values
// and the full preview.
#include "app/components/mine/mine_setting_row.h"
#include "app/pages/creator/creator_detail_page.h"
#include "app/pages/creator_homepage_edit/cover_crop_page.h"
#include "app/pages/creator_homepage_edit/creator_homepage_settings_page.h"
#include "creator_tools_screen.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const QString kSettings = QStringLiteral("/api/v1/me/creator-homepage-settings");

// `version` comes back as the quoted If-Match header of a save, so settings(5) is saved against
// "5". The whitespace-only weibo link has to count as unset: the first test expects this document
// to give a clean page and a links row that reads 未设置.
json settings(qint64 version, const char *ratio = "39:19",
              json communities = json::array({{{"id", 31}, {"name", "城市漫步社"}}}))
{
    return {{"creator_id", 7},
            {"cover_url", ""},
            {"cover_crop_ratio", ratio},
            {"version", version},
            {"featured_works", {{{"post_id", 1}, {"title", "第一篇"}}}},
            {"social_links", {{"xiaohongshu", nullptr}, {"weibo", "  "}, {"bilibili", nullptr}}},
            {"entry_community_id", nullptr},
            {"available_communities", communities}};
}

// Encodes a flat picture as PNG. Its shape matters to the callers: 600x300 is not square, so a
// square result can come only from cutting it.
QByteArray photo(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x2C, 0x8F, 0xA3));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class SettingsScreen : public CreatorToolsScreen
{
public:
    // Both GET routes are registered before show(), because the page loads as soon as it opens.
    // The wait then ends when the pinned row reads 1篇, which follows from the single entry in
    // featured_works, so a document passed in has to keep exactly one.
    explicit SettingsScreen(json document = settings(5))
    {
        server.on("GET", kSettings, FakeReply::envelope(document));
        server.on("GET", QStringLiteral("/api/v1/creators/7"),
                  FakeReply::envelope({{"id", 7},
                                       {"display_name", "米拉"},
                                       {"follower_count", 12},
                                       {"post_count", 3},
                                       {"like_count", 40}}));
        show(QStringLiteral("/mine/creator-homepage-settings"));
        waitUntilShown([this] {
            return page() && page()->pinnedRow()->isVisible() &&
                   page()->pinnedRow()->value() == QStringLiteral("1篇");
        });
    }
    // Looked up on each call and null until the page has been built, which is why the
    // constructor's wait tests it first.
    CreatorHomepageSettingsPage *page() const { return find<CreatorHomepageSettingsPage>(); }

    // Picks `bytes` as the cover and waits for the crop page.
    CoverCropPage *openCrop(QByteArray bytes)
    {
        // The answer is queued before the tap, because a pick that meets an empty queue counts as
        // cancelled and no crop page would open.
        picker->answers.enqueue(
            {ScriptedPicker::picture(QStringLiteral("cover.png"), std::move(bytes))});
        tap(page()->coverRow());
        CoverCropPage *crop = nullptr;
        waitUntilShown([&] {
            crop = find<CoverCropPage>();
            return crop && crop->isVisible();
        });
        // isVisible() can hold while the page is still moving in, so another 300 ms pass before
        // the caller taps or takes a snapshot. The result is null if the page never showed, and
        // callers assert on it.
        advance(300ms);
        return crop;
    }
};

// Follows one cover from pick to crop, draft, failed save and successful retry. The draft has to
// outlive the failure, and the uploaded asset has to be reused, not sent again.
TEST(CreatorHomepageSettingsPage, ACropAtOneToOneIsADraftThatSavesItsRatioAndUpload)
{
    SettingsScreen screen;
    CreatorHomepageSettingsPage *page = screen.page();
    EXPECT_FALSE(page->isDirty()) << "a blank link from the service is no edit";
    EXPECT_EQ(page->communityRow()->value(), QStringLiteral("城市漫步社"));
    EXPECT_EQ(page->linksRow()->value(), QStringLiteral("未设置"));
    saveSnapshots(screen.window(), QStringLiteral("creator_homepage_settings"));

    CoverCropPage *crop = screen.openCrop(photo(QSize(600, 300)));
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(crop->ratio(), QStringLiteral("39:19"));
    EXPECT_EQ(crop->ratioChips().size(), 7);
    EXPECT_EQ(screen.picker->asks.last().request.quality, 95);
    crop->chooseRatio(QStringLiteral("1:1"));
    saveSnapshots(screen.window(), QStringLiteral("cover_crop_page"));
    tap(crop->doneButton());
    // Both conditions are needed: the draft must hold the cut PNG, and the settings page must be
    // back on top before its buttons are used.
    ASSERT_TRUE(screen.waitUntilShown(
        [&] { return page->draft().coverPng.has_value() && page->isVisible(); }));
    EXPECT_EQ(page->draft().ratio, QStringLiteral("1:1"));
    QImage cut;
    ASSERT_TRUE(cut.loadFromData(*page->draft().coverPng, "PNG"));
    EXPECT_EQ(cut.width(), cut.height()) << "cut at the chosen ratio";
    EXPECT_TRUE(page->isDirty());

    // The first PATCH fails after the upload: the retry sends the same asset.
    screen.server.enqueue("PATCH", kSettings,
                          FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500));
    // Queued replies are served in order, so the first PATCH gets the 500 and the second gets
    // version 6.
    screen.server.enqueue("PATCH", kSettings, FakeReply::envelope(settings(6, "1:1")));
    ASSERT_TRUE(page->saveButton()->isEnabled());
    page->save();
    // The request count rises when the server receives the PATCH, while saving() ends only once
    // the reply is handled. Waiting on both keeps the checks below from running between the two.
    ASSERT_TRUE(screen.waitUntilShown(
        [&] { return screen.server.count("PATCH", kSettings) == 1 && !page->saving(); }));
    EXPECT_NE(screen.toast(), QStringLiteral("保存成功"));
    EXPECT_TRUE(page->isDirty()) << "the draft survives the failure";
    page->save();
    ASSERT_TRUE(screen.waitUntilShown(
        [&] { return screen.server.count("PATCH", kSettings) == 2 && !page->saving(); }));
    EXPECT_EQ(screen.toast(), QStringLiteral("保存成功"));
    // One upload for two saves shows that the asset id was kept with the draft after the failure.
    EXPECT_EQ(screen.uploads, 1);
    const auto patches = screen.server.requestsTo("PATCH", kSettings);
    ASSERT_EQ(patches.size(), 2);
    for (const RecordedRequest &patch : patches) {
        EXPECT_EQ(patch.jsonBody()["cover_asset_id"], "asset-1");
        EXPECT_EQ(patch.jsonBody()["cover_crop_ratio"], "1:1");
        // The community row shows a name although entry_community_id is null. That shown value
        // must not be sent as if the user had chosen it.
        EXPECT_FALSE(patch.jsonBody().contains("entry_community_id"));
        // Both requests carry version 5, since a failed save brings no newer version to save
        // against.
        EXPECT_EQ(patch.header("if-match"), QByteArray("\"5\""));
    }
    ASSERT_TRUE(screen.waitUntilShown([&] { return !page->isDirty(); }));
}

// "2:1" is not a ratio the crop page accepts, so it starts at 39:19. The empty community list
// covers the row's other text.
TEST(CreatorHomepageSettingsPage, AnUnknownSavedRatioOpensTheCropAtTheDefault)
{
    SettingsScreen screen(settings(5, "2:1", json::array()));
    EXPECT_EQ(screen.page()->communityRow()->value(), QStringLiteral("暂无社区"));
    CoverCropPage *crop = screen.openCrop(photo(QSize(300, 300)));
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(crop->ratio(), QStringLiteral("39:19"));
}

// Two refusals of the same draft: the 400 reply shows its message as a toast and opens no dialog,
// while the 412 reply opens the conflict dialog.
TEST(CreatorHomepageSettingsPage, OnlyARealConflictOffersRefreshAndDiscard)
{
    SettingsScreen screen;
    CreatorHomepageSettingsPage *page = screen.page();
    page->setSocialLinks(QStringLiteral("xhs/me"), QString(), QString());
    screen.server.enqueue(
        "PATCH", kSettings,
        FakeReply::envelope(nullptr, 40001, QStringLiteral("客户端版本过低"), 400));
    tap(page->saveButton());
    ASSERT_TRUE(
        screen.waitUntilShown([&] { return screen.toast() == QStringLiteral("客户端版本过低"); }));
    EXPECT_EQ(screen.find<QWidget>(QStringLiteral("creator-settings-conflict")), nullptr);

    screen.server.enqueue("PATCH", kSettings,
                          FakeReply::envelope(nullptr, 41200, QStringLiteral("前置条件失败"), 412));
    // GET is switched to version 8 before the save, so the refresh chosen in the dialog reads the
    // newer document. Its links are unset, which is why the draft's xiaohongshu ends up empty.
    screen.server.on("GET", kSettings, FakeReply::envelope(settings(8)));
    tap(page->saveButton());
    ASSERT_TRUE(screen.pressDialog(QStringLiteral("creator-settings-conflict"),
                                   QStringLiteral("刷新并放弃草稿")));
    ASSERT_TRUE(screen.waitUntilShown([&] { return !page->isDirty(); }));
    EXPECT_EQ(page->draft().xiaohongshu, QString());
}

TEST(CreatorHomepageSettingsPage, PreviewShowsTheDraftOnThePublicHomepage)
{
    SettingsScreen screen;
    screen.page()->setSocialLinks(QString(), QStringLiteral(" @mira "), QString());
    tap(screen.page()->previewButton());
    CreatorDetailPage *preview = nullptr;
    ASSERT_TRUE(screen.waitUntilShown([&] {
        preview = screen.find<CreatorDetailPage>();
        return preview && preview->isVisible();
    }));
    EXPECT_TRUE(preview->isPreview());
    // Both the settings document and GET /me give 7 as the creator's id.
    EXPECT_EQ(preview->creatorId(), 7);
}

} // namespace
