#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace orvat {

// A category tab of the home page.
struct HomeCategory
{
    QString key; // sent to the service as `category`
    QString name;

    // "recommend"/"推荐", always the first tab.
    static HomeCategory recommend();

    friend bool operator==(const HomeCategory &, const HomeCategory &) = default;
};

// A banner slide; a category's operation entries use the same record.
struct HomeBanner
{
    qint64 id = 0;
    QString title;
    QString imageUrl;
    std::optional<QString> targetType;
    std::optional<QString> targetUrl;
    std::optional<qint64> creatorId;
    std::optional<qint64> activityId;

    friend bool operator==(const HomeBanner &, const HomeBanner &) = default;
};

// A featured creator card.
struct HomeCreator
{
    qint64 id = 0;
    QString name;
    QString tag; // up to three interests joined by " · "
    QString intro;
    QString avatarUrl;
    qint64 followerCount = 0;
    bool verified = true;
    bool isFollowing = false;

    friend bool operator==(const HomeCreator &, const HomeCreator &) = default;
};

// A post of a new creator.
struct HomePost
{
    qint64 id = 0;
    qint64 creatorId = 0;
    QString creatorName;
    // Computed once when the post is decoded from the service; the cache keeps it.
    QString joinedLabel;
    QString title;
    QString content;
    QString avatarUrl;
    QString coverUrl; // empty: no cover
    bool verified = true;
    bool isFollowing = false; // whether the viewer follows the post's creator
    qint64 authorId = 0;
    QString postType = QStringLiteral("creator");
    // ISO 8601 in UTC with milliseconds and "Z".
    std::optional<QString> publishedAt;
    qint64 likeCount = 0;
    qint64 commentCount = 0;
    bool isLiked = false;
    bool isBookmarked = false;

    friend bool operator==(const HomePost &, const HomePost &) = default;
};

// Everything the home page shows for one category. Plain values: a copy with
// some fields replaced is a copy and an assignment.
struct HomeContent
{
    QList<HomeCategory> categories;
    QList<HomeBanner> categoryOperations;
    QList<HomeBanner> banners;
    QList<HomeCreator> featuredCreators;
    QList<HomePost> newCreatorPosts;

    // All five lists empty, no categories either: what shows before any load.
    static const HomeContent &empty();

    friend bool operator==(const HomeContent &, const HomeContent &) = default;
};

// What the home page renders.
struct HomeViewState
{
    HomeContent content;
    int selectedCategoryIndex = 0;
    int selectedBannerIndex = 0;

    friend bool operator==(const HomeViewState &, const HomeViewState &) = default;
};

size_t qHash(const HomeCategory &category, size_t seed = 0) noexcept;
size_t qHash(const HomeBanner &banner, size_t seed = 0) noexcept;
size_t qHash(const HomeCreator &creator, size_t seed = 0) noexcept;
size_t qHash(const HomePost &post, size_t seed = 0) noexcept;
size_t qHash(const HomeContent &content, size_t seed = 0) noexcept;
size_t qHash(const HomeViewState &state, size_t seed = 0) noexcept;

} // namespace orvat
