// The homepage editors' rules: work titles, counts and dates, the drafts'
// dirtiness, the conflict rule of a failed save and the cover crop.
#include "app/core/errors/api_exception.h"
#include "app/viewmodels/creator_homepage_edit/cover_crop.h"
#include "app/viewmodels/creator_homepage_edit/creator_homepage_edit_rules.h"
#include "app/viewmodels/creator_homepage_edit/creator_homepage_settings_rules.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

FeedPost post(const QString &title, const QString &content, const QString &preview = {})
{
    FeedPost p;
    p.id = 5;
    p.title = title;
    p.content = content;
    p.contentPreview = preview;
    return p;
}

TEST(CreatorHomepageRules, AWorkIsCalledByItsTitleElseItsTextCutAtForty)
{
    // Sixty copies of one Chinese character, each a single QChar, so the cut at forty can be
    // counted exactly.
    const QString sixty = QString(60, QChar(0x5B57));
    struct Case
    {
        const char *what;
        FeedPost post;
        QString expected;
    };
    // The title is used if anything is left after trimming, then the text, then the preview. The
    // ellipsis is added only when something was cut: sixty characters give forty plus "…", while
    // exactly forty stay as they are.
    const Case cases[] = {
        {"a title", post(QStringLiteral("  城市漫步  "), sixty), QStringLiteral("城市漫步")},
        {"no title, sixty characters", post(QStringLiteral("  "), sixty),
         QString(40, QChar(0x5B57)) + QStringLiteral("…")},
        {"exactly forty", post({}, QString(40, QChar(0x5B57))), QString(40, QChar(0x5B57))},
        {"only a preview", post({}, {}, QStringLiteral(" 预览 ")), QStringLiteral("预览")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(creatorWorkTitle(c.post), c.expected);
    }
}

TEST(CreatorHomepageRules, CountsReadInWanAndDatesInDays)
{
    // From ten thousand up a count is shown in units of 万 with one decimal: 12345 / 10000 gives
    // 1.2. A zero decimal is dropped, so 20000 reads 2万 and not 2.0万; 9999 stays in plain digits.
    EXPECT_EQ(creatorWorkStatsLine(12345, 20000), QStringLiteral("播放 1.2万  •  点赞 2万"));
    EXPECT_EQ(creatorWorkStatsLine(9999, 0), QStringLiteral("播放 9999  •  点赞 0"));
    EXPECT_EQ(creatorHomepageDate(QStringLiteral("not a date")), QStringLiteral("--"));
    EXPECT_EQ(creatorHomepageDate(QString()), QStringLiteral("--"));
    // The date is built in local time and passed as UTC, so the function has to convert back
    // before taking the day. In a zone nine hours ahead of UTC, 08:07 on 5 March is sent as 23:07
    // on 4 March and must still read as the 5th, whatever zone the test runs in.
    const QDateTime local(QDate(2024, 3, 5), QTime(8, 7));
    EXPECT_EQ(creatorHomepageDate(local.toUTC().toString(Qt::ISODate)),
              QStringLiteral("2024-03-05"));
}

TEST(CreatorHomepageRules, ReorderingAndBackIsClean)
{
    QList<qint64> ids{1, 2, 3};
    const QList<qint64> baseline = ids;
    // moveWithin() changes the list in place, giving 2, 1, 3, and reports whether it moved
    // anything.
    ASSERT_TRUE(moveWithin(ids, 0, 1));
    EXPECT_TRUE(creatorHomepageDirty({}, {}, ids, baseline));
    ASSERT_TRUE(moveWithin(ids, 1, 0));
    // Dirtiness compares the present order with the baseline and does not remember that moves were
    // made.
    EXPECT_FALSE(creatorHomepageDirty({}, {}, ids, baseline));
    // Index 3 is one past the last of three items, so the move is refused.
    EXPECT_FALSE(moveWithin(ids, 2, 3)) << "out of range";
    EXPECT_TRUE(creatorHomepageDirty(QStringLiteral("a "), QStringLiteral("a"), ids, baseline))
        << "the intro compares exactly";
}

// Always has two featured works, the fewest that let a test change their order.
CreatorHomepageSettings settingsWith(QList<CreatorHomepageCommunityOption> communities,
                                     std::optional<qint64> entry = std::nullopt)
{
    CreatorHomepageSettings settings;
    settings.availableCommunities = std::move(communities);
    settings.entryCommunityId = entry;
    settings.featuredWorks = {{1, "a", "", 0, 0}, {2, "b", "", 0, 0}};
    return settings;
}

TEST(CreatorHomepageSettingsRules, TheDraftIsDirtyOnlyForRealChanges)
{
    const CreatorHomepageSettingsDraft baseline =
        CreatorHomepageSettingsDraft::of(settingsWith({{3, "甲"}}));
    struct Case
    {
        const char *what;
        std::function<void(CreatorHomepageSettingsDraft &)> change;
        bool dirty;
    };
    // Each change is applied to its own copy of the baseline. A link of spaces equals an empty
    // one, because links are compared trimmed. A new cover counts as a change even when the ratio
    // is the same. The baseline has community 3 available but none chosen, so choosing it is a
    // change.
    const Case cases[] = {
        {"nothing", [](auto &) {}, false},
        {"spaces in an empty link", [](auto &d) { d.weibo = QStringLiteral("   "); }, false},
        {"a link", [](auto &d) { d.weibo = QStringLiteral("@me"); }, true},
        {"another ratio", [](auto &d) { d.ratio = QStringLiteral("1:1"); }, true},
        {"a new cover, same ratio", [](auto &d) { d.coverPng = QByteArray("png"); }, true},
        {"pinned in another order", [](auto &d) { d.pinnedWorks.move(0, 1); }, true},
        {"an entry community", [](auto &d) { d.entryCommunityId = 3; }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CreatorHomepageSettingsDraft draft = baseline;
        c.change(draft);
        EXPECT_EQ(draft.differsFrom(baseline), c.dirty);
    }
    CreatorHomepageSettingsDraft sent = baseline;
    sent.weibo = QStringLiteral("  @me ");
    // The update carries links trimmed: "  @me " is sent as "@me". A cover or entry community that
    // was never set stays absent, and the pinned works go out in their draft order.
    const CreatorHomepageSettingsUpdate update = sent.update(9);
    EXPECT_EQ(update.socialLinks.weibo, QStringLiteral("@me"));
    EXPECT_EQ(update.coverAssetId, std::nullopt);
    EXPECT_EQ(update.entryCommunityId, std::nullopt);
    EXPECT_EQ(update.featuredPostIds, (QList<qint64>{1, 2}));
}

TEST(CreatorHomepageSettingsRules, NamesTheEntryCommunityAndTheLinks)
{
    // With no communities to choose from, the placeholder is shown even though an id was given.
    EXPECT_EQ(creatorEntryCommunityName(settingsWith({}), 3), QStringLiteral("暂无社区"));
    const auto two = settingsWith({{3, "甲"}, {4, "乙"}});
    EXPECT_EQ(creatorEntryCommunityName(two, 4), QStringLiteral("乙"));
    // An id that matches nothing falls back to the first community, just as no id does.
    EXPECT_EQ(creatorEntryCommunityName(two, 9), QStringLiteral("甲")) << "none matches";
    EXPECT_EQ(creatorEntryCommunityName(two, std::nullopt), QStringLiteral("甲"));

    CreatorHomepageSettingsDraft draft;
    EXPECT_EQ(creatorSocialLinksSummary(draft), QStringLiteral("未设置"));
    draft.weibo = QStringLiteral("  ");
    EXPECT_EQ(creatorSocialLinksSummary(draft), QStringLiteral("未设置"));
    draft.bilibili = QStringLiteral("b");
    draft.xiaohongshu = QStringLiteral("x");
    // Only links with something left after trimming are counted: weibo holds two spaces, so
    // bilibili and xiaohongshu make two.
    EXPECT_EQ(creatorSocialLinksSummary(draft), QStringLiteral("已设置 2 个"));
}

TEST(CreatorHomepageSettingsRules, OnlyARealVersionConflictOffersTheReload)
{
    struct Case
    {
        const char *what;
        std::exception_ptr error;
        bool conflict;
    };
    // Builds a service error from its business code, message and HTTP status, so a case can vary
    // each of them alone.
    const auto api = [](std::optional<qint64> code, const char *message, int status) {
        return std::make_exception_ptr(
            ApiException::business(code, QString::fromUtf8(message), status, std::nullopt));
    };
    // Code 40904 is enough under any status, and so is status 409 or 412 with any code. The
    // message is never consulted: a 400 that mentions a version and a plain runtime error that
    // says "版本" are both no conflict.
    const Case cases[] = {
        {"40904 with 409", api(40904, "版本冲突", 409), true},
        {"412 without the word", api(41200, "前置条件失败", 412), true},
        {"409 of another code", api(40901, "状态已变化", 409), true},
        {"40904 under 400", api(40904, "冲突", 400), true},
        {"a refusal mentioning a version", api(40001, "客户端版本过低", 400), false},
        {"a plain failure", api(50000, "服务异常", 500), false},
        {"not a service error", std::make_exception_ptr(std::runtime_error("版本")), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isCreatorSettingsConflict(c.error), c.conflict);
    }
}

// Makes a real JPEG of one flat colour in memory, so the decoder gets true image data without a
// file on disk.
QByteArray jpegOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x2C, 0x8F, 0xA3));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before the image is saved; it writes straight into
    // bytes, which is then returned.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

TEST(CoverCrop, AWholeLargePhotoIsWrittenAtMostTwoThousandWide)
{
    struct Case
    {
        QSizeF crop;
        QSize expected;
    };
    // The longer side is limited to 2048 and the other follows in proportion: 6000 x 3000 is
    // scaled by 2048 / 6000, which makes 3000 into 1024. Smaller crops are not enlarged. Neither
    // side may fall to zero: for 5000 x 1 the height would be about 0.4 and is raised to 1.
    const Case sizes[] = {
        {{6000, 3000}, {2048, 1024}}, {{3000, 6000}, {1024, 2048}}, {{800, 600}, {800, 600}},
        {{2048, 2048}, {2048, 2048}}, {{0.2, 0.2}, {1, 1}},         {{5000, 1}, {2048, 1}},
    };
    for (const Case &c : sizes)
        EXPECT_EQ(coverOutputSize(c.crop), c.expected) << c.crop.width() << "x" << c.crop.height();

    const QImage source = decodeCoverSource(jpegOf(QSize(6000, 3000)));
    const QByteArray png = cropCoverPng(source, QRectF(0, 0, 6000, 3000));
    QImage written;
    // Naming the format makes this fail if the bytes are an image of another kind.
    ASSERT_TRUE(written.loadFromData(png, "PNG"));
    EXPECT_EQ(written.size(), QSize(2048, 1024));

    EXPECT_THROW(decodeCoverSource(QByteArray("not a picture")), CoverCropError);
    // The crop starts at x = 7000, beyond the 6000 wide source, so no pixels are left to write.
    EXPECT_THROW(cropCoverPng(source, QRectF(7000, 0, 10, 10)), CoverCropError) << "outside";
    EXPECT_EQ(coverCropAspect(QStringLiteral("39:19")), 39.0 / 19.0);
    // A ratio needs a number on both sides of the colon; with the second missing there is no
    // value, not a zero or a division by zero.
    EXPECT_EQ(coverCropAspect(QStringLiteral("2:")), std::nullopt);
}

} // namespace
