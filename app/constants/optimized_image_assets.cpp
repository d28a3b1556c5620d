/*
 * Maps asset paths to their optimized WebP variants and turns asset paths into Qt resource paths.
 * resolve strips a known folder and extension, looks the bare name up in one of two fixed tables
 * and builds the new path from the result. resourcePath adds the resource prefix and does no
 * mapping, so a caller that wants the optimized file has to call resolve first.
 */
#include "optimized_image_assets.h"

#include <QHash>
#include <QSet>

// Outside any namespace, as the resource initialiser requires.
static void initImageResources()
{
    // The macro declares the generated initialiser where it is used. Inside a namespace that
    // declaration would name a different function, and linking would fail.
    Q_INIT_RESOURCE(orvat_images);
}

namespace orvat::OptimizedImageAssets {

namespace {

const QString kDesignFolder = QStringLiteral("assets/images/figma/");
const QString kOptimizedDesignFolder = QStringLiteral("assets/images/optimized/figma/");
const QString kImagesFolder = QStringLiteral("assets/images/");
const QString kOptimizedFolder = QStringLiteral("assets/images/optimized/");
const QString kPng = QStringLiteral(".png");
const QString kWebp = QStringLiteral(".webp");

// Keys and values are bare names without folder or extension. Many designs share one picture:
// "home_post" and "activity_hero" both give "home_banner". Each value is also a key that maps to
// itself, so resolving a path twice gives the same result as once.
const QHash<QString, QString> &designTargets()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("activity_card_1"), QStringLiteral("home_banner")},
        {QStringLiteral("activity_hero"), QStringLiteral("home_banner")},
        {QStringLiteral("apple"), QStringLiteral("apple")},
        {QStringLiteral("content_image_1"), QStringLiteral("home_banner")},
        {QStringLiteral("content_image_2a"), QStringLiteral("home_banner")},
        {QStringLiteral("content_video_1"), QStringLiteral("home_banner")},
        {QStringLiteral("discover_post_1a"), QStringLiteral("home_banner")},
        {QStringLiteral("discover_post_1b"), QStringLiteral("home_banner")},
        {QStringLiteral("discover_post_2"), QStringLiteral("home_banner")},
        {QStringLiteral("douyin"), QStringLiteral("douyin")},
        {QStringLiteral("home_banner"), QStringLiteral("home_banner")},
        {QStringLiteral("home_creator_1"), QStringLiteral("mine_avatar")},
        {QStringLiteral("home_creator_2"), QStringLiteral("mine_avatar")},
        {QStringLiteral("home_creator_3"), QStringLiteral("mine_avatar")},
        {QStringLiteral("home_post"), QStringLiteral("home_banner")},
        {QStringLiteral("home_post_avatar"), QStringLiteral("mine_avatar")},
        {QStringLiteral("mine_avatar"), QStringLiteral("mine_avatar")},
        {QStringLiteral("wechat"), QStringLiteral("wechat")},
    };
    return table;
}

// Names are relative to kImagesFolder and keep their subfolder. The optimized file has the same
// relative name, so a set is enough here.
const QSet<QString> &otherOptimized()
{
    static const QSet<QString> names{
        QStringLiteral("guide/guide_illustration_1"),
        QStringLiteral("guide/guide_illustration_2"),
        QStringLiteral("guide/guide_illustration_3"),
        QStringLiteral("guide/guide_illustration_4"),
        QStringLiteral("membership_frames/v2/member_frame_01"),
        QStringLiteral("membership_frames/v2/member_frame_02"),
        QStringLiteral("membership_frames/v2/member_frame_03"),
        QStringLiteral("membership_frames/v2/member_frame_04"),
        QStringLiteral("membership_frames/v2/member_frame_05"),
        QStringLiteral("membership_frames/v2/member_frame_06"),
        QStringLiteral("membership_frames/v2/selection_backdrops"),
        QStringLiteral("membership_themes/v2/member_theme_01"),
        QStringLiteral("membership_themes/v2/member_theme_02"),
        QStringLiteral("membership_themes/v2/member_theme_03"),
        QStringLiteral("membership_themes/v2/selection_moss"),
        QStringLiteral("membership_themes/v2/selection_night"),
        QStringLiteral("membership_themes/v2/selection_profile_overlay"),
        QStringLiteral("membership_themes/v2/selection_sun"),
    };
    return names;
}

// The text between `prefix` and `suffix`, when `path` has both.
std::optional<QString> between(const QString &path, const QString &prefix, const QString &suffix)
{
    // The length check rejects an overlap of the two ends. "abc" starts with "ab" and ends with
    // "bc", yet the length would be 3 - 2 - 2 = -1, which mid() takes as "up to the end".
    if (!path.startsWith(prefix) || !path.endsWith(suffix) ||
        path.size() < prefix.size() + suffix.size())
        return std::nullopt;
    return path.mid(prefix.size(), path.size() - prefix.size() - suffix.size());
}

} // namespace

QString resolve(const QString &assetPath)
{
    // An already optimized design path is looked up too, so "home_post.webp" in that folder still
    // becomes "home_banner.webp".
    std::optional<QString> designName = between(assetPath, kDesignFolder, kPng);
    if (!designName)
        designName = between(assetPath, kOptimizedDesignFolder, kWebp);
    if (designName) {
        const auto target = designTargets().constFind(*designName);
        if (target != designTargets().constEnd())
            return kOptimizedDesignFolder + *target + kWebp;
    }
    // A design path with an unknown name also gets here, because kDesignFolder lies inside
    // kImagesFolder. Its name then starts with "figma/", which no entry does, so the path comes
    // back unchanged.
    if (const auto name = between(assetPath, kImagesFolder, kPng);
        name && otherOptimized().contains(*name))
        return kOptimizedFolder + *name + kWebp;
    return assetPath;
}

QString resourcePath(const QString &assetPath)
{
    // The comma expression registers the resources while the static is initialised, so this
    // happens once, before the first path is returned.
    static const bool initialised = (initImageResources(), true);
    Q_UNUSED(initialised);
    return QStringLiteral(":/") + assetPath;
}

} // namespace orvat::OptimizedImageAssets
