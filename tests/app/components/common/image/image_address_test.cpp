/*
 * Checks how image addresses become something loadable: sorting them into assets, remote images
 * and missing ones, mapping design images to optimized files, choosing the first usable URL, and
 * dropping a storage style parameter. Four of the five tests walk a table of inputs and expected
 * results and print the input on failure, so a new rule usually means a new row. The remaining one
 * looks the files up in the application's resources, so those must be linked into the test
 * program.
 */
#include "app/components/common/image/image_address.h"
#include "app/constants/optimized_image_assets.h"
#include "app/utils/image_urls.h"

#include <QFile>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using Kind = ImageAddress::Kind;

TEST(ImageAddress, ResolvesAssetsRemoteImagesAndEverythingElseAsMissing)
{
    // Taken from the constant, so the rows below follow if the host changes.
    const QString testHost = QString::fromLatin1(kTestObjectStorageHost);
    struct Case
    {
        // A QString and not a char pointer, so that a null string can be a row of its own beside
        // the empty and blank ones.
        QString address;
        ImageAddress expected;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {{}, {}},
        // Packaged assets, through the optimized table.
        {"  assets/images/figma/home_creator_2.png ",
         {Kind::Asset, "assets/images/optimized/figma/mine_avatar.webp"}},
        {"assets/images/brand/sorvane_logo.png",
         {Kind::Asset, "assets/images/brand/sorvane_logo.png"}},
        {"assets/../../etc/passwd", {}},
        {"assets/images/./figma/wechat.png", {}},
        // Remote images; only http on the test storage host goes over https.
        {"http://" + testHost + "/p/a.jpg?x=1",
         {Kind::Remote, "https://" + testHost + "/p/a.jpg?x=1"}},
        {" http://" + testHost + "/a.jpg ", {Kind::Remote, "https://" + testHost + "/a.jpg"}},
        {"https://" + testHost + "/a.jpg", {Kind::Remote, "https://" + testHost + "/a.jpg"}},
        {"http://cdn.example.com/p/a.jpg?x=1",
         {Kind::Remote, "http://cdn.example.com/p/a.jpg?x=1"}},
        {"http://" + testHost + ".evil.example/a.jpg",
         {Kind::Remote, "http://" + testHost + ".evil.example/a.jpg"}},
        {"https://cdn.example.com/a.webp", {Kind::Remote, "https://cdn.example.com/a.webp"}},
        // Neither an asset nor http(s).
        {"ftp://cdn.example.com/a.jpg", {}},
        {"file:///etc/hosts", {}},
        {"data:image/png;base64,AAAA", {}},
        {"/images/a.png", {}},
        {"images/a.png", {}},
        {"http:///a.png", {}},
        {"httpx://cdn.example.com/a.png", {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(resolveImageAddress(c.address), c.expected) << c.address.toStdString();
    }
}

TEST(OptimizedImageAssets, MapsDesignAndOtherImagesToTheirOptimizedFiles)
{
    struct Case
    {
        const char *path;
        const char *expected;
    };
    // The result may have another name than the input: activity_hero.png and the already optimized
    // discover_post_2.webp both end at home_banner.webp. Other images keep their name and change
    // only folder and extension, like guide_illustration_3. The extension is part of the match, so
    // home_banner.jpg stays as it is, and so does a bare ".png" with no name.
    const Case cases[] = {
        {"assets/images/figma/home_creator_2.png",
         "assets/images/optimized/figma/mine_avatar.webp"},
        {"assets/images/figma/activity_hero.png", "assets/images/optimized/figma/home_banner.webp"},
        {"assets/images/optimized/figma/discover_post_2.webp",
         "assets/images/optimized/figma/home_banner.webp"},
        {"assets/images/figma/wechat.png", "assets/images/optimized/figma/wechat.webp"},
        {"assets/images/guide/guide_illustration_3.png",
         "assets/images/optimized/guide/guide_illustration_3.webp"},
        {"assets/images/membership_themes/v2/selection_profile_overlay.png",
         "assets/images/optimized/membership_themes/v2/selection_profile_overlay.webp"},
        // Unchanged: names in neither table, other extensions, other folders.
        {"assets/images/figma/unknown.png", "assets/images/figma/unknown.png"},
        {"assets/images/guide/guide_illustration_5.png",
         "assets/images/guide/guide_illustration_5.png"},
        {"assets/images/figma/home_banner.jpg", "assets/images/figma/home_banner.jpg"},
        {"assets/images/guide/guide_illustration_1.webp",
         "assets/images/guide/guide_illustration_1.webp"},
        {"assets/images/brand/sorvane_logo.png", "assets/images/brand/sorvane_logo.png"},
        {"assets/images/figma/.png", "assets/images/figma/.png"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(OptimizedImageAssets::resolve(QString::fromLatin1(c.path)),
                  QString::fromLatin1(c.expected))
            << c.path;
    }
}

TEST(OptimizedImageAssets, EveryImageTheAppNamesIsPackaged)
{
    // This list is kept by hand: an image is covered only once it is named here.
    QStringList paths = {
        "assets/images/brand/sorvane_logo.png",
        "assets/images/brand/sorvane_wordmark.png",
    };
    // Named by design path and then resolved, so the check is on the file that would be loaded and
    // not on the design PNG. Names that share an optimized file just check it twice.
    for (const char *name :
         {"activity_card_1", "activity_hero", "apple", "content_image_1", "content_image_2a",
          "content_video_1", "discover_post_1a", "discover_post_1b", "discover_post_2", "douyin",
          "home_banner", "home_creator_1", "home_creator_2", "home_creator_3", "home_post",
          "home_post_avatar", "mine_avatar", "wechat"})
        paths << OptimizedImageAssets::resolve(
            QStringLiteral("assets/images/figma/%1.png").arg(name));
    for (int i = 1; i <= 4; ++i)
        paths << OptimizedImageAssets::resolve(
            QStringLiteral("assets/images/guide/guide_illustration_%1.png").arg(i));
    // Frames and themes are already written as optimized paths, so they skip resolve(). The fixed
    // 0 before %1 gives 01 to 06 and suits single digits only: 10 would become 010.
    for (int i = 1; i <= 6; ++i)
        paths << QStringLiteral(
                     "assets/images/optimized/membership_frames/v2/member_frame_0%1.webp")
                     .arg(i);
    for (const char *name :
         {"member_theme_01", "member_theme_02", "member_theme_03", "selection_moss",
          "selection_night", "selection_profile_overlay", "selection_sun"})
        paths << QStringLiteral("assets/images/optimized/membership_themes/v2/%1.webp").arg(name);
    paths << "assets/images/optimized/membership_frames/v2/selection_backdrops.webp";
    for (const char *id :
         {"avatar_xianxia_01", "avatar_xianxia_02", "avatar_xianxia_03", "avatar_xianxia_04",
          "avatar_spirit_beast_01", "avatar_spirit_beast_02", "avatar_anime_fantasy_01",
          "avatar_anime_fantasy_02", "avatar_cyber_mecha_01", "avatar_cyber_mecha_02",
          "avatar_fantasy_creature_01", "avatar_fantasy_creature_02"})
        paths << QStringLiteral("assets/images/avatar/%1.webp").arg(id);

    for (const QString &path : paths) {
        // An EXPECT and not an ASSERT, so one run reports every absent file.
        EXPECT_TRUE(QFile::exists(OptimizedImageAssets::resourcePath(path))) << path.toStdString();
    }
}

TEST(ImageUrls, FirstNonBlankImageUrlTrimsAndSkipsBlanks)
{
    struct Case
    {
        QStringList candidates;
        QString expected;
    };
    // The first candidate with text left after trimming wins, so order matters: in the first row
    // two blanks are passed over and the later b.example address is ignored. Tabs and line breaks
    // count as blank. Qt treats null and empty strings as equal, so the last two rows accept
    // either.
    const Case cases[] = {
        {{"", QString(), "  https://a.example/x.png  ", "https://b.example/y.png"},
         "https://a.example/x.png"},
        {{"https://a.example/x.png", "https://b.example/y.png"}, "https://a.example/x.png"},
        {{" ", "\t\n", QString()}, ""},
        {{}, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(firstNonBlankImageUrl(c.candidates), c.expected)
            << c.candidates.join('|').toStdString();
    }
}

TEST(ImageUrls, OriginalOssStyleImageUrlDropsOnlyALoneStyleParameter)
{
    struct Case
    {
        const char *address;
        const char *expected;
    };
    // The parameter goes only when it is the whole query, on an http or https address with no user
    // name and no fragment. The first two rows show names with digits, dots, hyphens and
    // underscores being accepted; an empty name, or one with an escape such as "a%20b", leaves the
    // address alone. A second parameter also blocks the change, even if it is another style.
    const Case cases[] = {
        {"https://oss.example.com/p/a.jpg?x-oss-process=style/thumb_200",
         "https://oss.example.com/p/a.jpg"},
        {"  http://oss.example.com/a.jpg?x-oss-process=style/w.800-q_9  ",
         "http://oss.example.com/a.jpg"},
        // Everything else comes back trimmed, otherwise unchanged.
        {"https://oss.example.com/a.jpg?x-oss-process=style/thumb&v=2",
         "https://oss.example.com/a.jpg?x-oss-process=style/thumb&v=2"},
        {"https://oss.example.com/a.jpg?x-oss-process=style/a&x-oss-process=style/b",
         "https://oss.example.com/a.jpg?x-oss-process=style/a&x-oss-process=style/b"},
        {"https://oss.example.com/a.jpg?x-oss-process=style/thumb#top",
         "https://oss.example.com/a.jpg?x-oss-process=style/thumb#top"},
        {"https://oss.example.com/a.jpg?x-oss-process=image/resize,w_200",
         "https://oss.example.com/a.jpg?x-oss-process=image/resize,w_200"},
        {"https://oss.example.com/a.jpg?x-oss-process=style/",
         "https://oss.example.com/a.jpg?x-oss-process=style/"},
        {"https://oss.example.com/a.jpg?x-oss-process=style/a%20b",
         "https://oss.example.com/a.jpg?x-oss-process=style/a%20b"},
        // A style may not end in a line break hidden behind the escape.
        {"https://oss.example.com/a.jpg?x-oss-process=style/thumb%0A",
         "https://oss.example.com/a.jpg?x-oss-process=style/thumb%0A"},
        {"https://user@oss.example.com/a.jpg?x-oss-process=style/thumb",
         "https://user@oss.example.com/a.jpg?x-oss-process=style/thumb"},
        {"ftp://oss.example.com/a.jpg?x-oss-process=style/thumb",
         "ftp://oss.example.com/a.jpg?x-oss-process=style/thumb"},
        {"https://oss.example.com/a.jpg", "https://oss.example.com/a.jpg"},
        {"not a url", "not a url"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(originalOssStyleImageUrl(QString::fromLatin1(c.address)),
                  QString::fromLatin1(c.expected))
            << c.address;
    }
    // Tests the length limit from both sides: a name of 64 letters is left alone, and chopped(1)
    // takes one letter off, so the 63 that remain are accepted and the query is dropped.
    const QString longName(64, QLatin1Char('a'));
    const QString tooLong = "https://oss.example.com/a.jpg?x-oss-process=style/" + longName;
    EXPECT_EQ(originalOssStyleImageUrl(tooLong), tooLong);
    EXPECT_EQ(originalOssStyleImageUrl(tooLong.chopped(1)), "https://oss.example.com/a.jpg");
}

} // namespace
} // namespace orvat
