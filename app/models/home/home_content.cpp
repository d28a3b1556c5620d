/*
 * Supplies the fixed home values and the hashes that let home models serve as keys in Qt's hash
 * containers. Each hash feeds its result in as the seed of the next step, from single items up
 * through HomeContent to HomeViewState. A field that equality ignores must not be hashed, or equal
 * values could get different hashes.
 */
#include "home_content.h"

#include <QHashFunctions>

namespace orvat {

namespace {

template <typename T> size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    // The leading 1 or 0 keeps an unset value apart from a set zero or empty one.
    return value ? qHashMulti(seed, 1, *value) : qHashMulti(seed, 0);
}

template <typename T> size_t hashList(const QList<T> &items, size_t seed)
{
    // Order counts, so reordered items normally change the hash; an empty list returns the seed
    // unchanged.
    return qHashRange(items.begin(), items.end(), seed);
}

} // namespace

HomeCategory HomeCategory::recommend()
{
    return {QStringLiteral("recommend"), QStringLiteral("推荐")};
}

const HomeContent &HomeContent::empty()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const HomeContent content;
    return content;
}

size_t qHash(const HomeCategory &category, size_t seed) noexcept
{
    return qHashMulti(seed, category.key, category.name);
}

size_t qHash(const HomeBanner &banner, size_t seed) noexcept
{
    seed = qHashMulti(seed, banner.id, banner.title, banner.imageUrl);
    seed = hashOptional(banner.targetType, seed);
    seed = hashOptional(banner.targetUrl, seed);
    seed = hashOptional(banner.creatorId, seed);
    return hashOptional(banner.activityId, seed);
}

size_t qHash(const HomeCreator &creator, size_t seed) noexcept
{
    return qHashMulti(seed, creator.id, creator.name, creator.tag, creator.intro, creator.avatarUrl,
                      creator.followerCount, creator.verified, creator.isFollowing);
}

size_t qHash(const HomePost &post, size_t seed) noexcept
{
    seed = qHashMulti(seed, post.id, post.creatorId, post.creatorName, post.joinedLabel, post.title,
                      post.content, post.avatarUrl, post.coverUrl, post.verified);
    seed = qHashMulti(seed, post.isFollowing, post.authorId, post.postType, post.likeCount,
                      post.commentCount, post.isLiked, post.isBookmarked);
    return hashOptional(post.publishedAt, seed);
}

size_t qHash(const HomeContent &content, size_t seed) noexcept
{
    seed = hashList(content.categories, seed);
    seed = hashList(content.categoryOperations, seed);
    seed = hashList(content.banners, seed);
    seed = hashList(content.featuredCreators, seed);
    return hashList(content.newCreatorPosts, seed);
}

size_t qHash(const HomeViewState &state, size_t seed) noexcept
{
    // Walks every list of the content on each call, so its cost grows with the page.
    return qHashMulti(qHash(state.content, seed), state.selectedCategoryIndex,
                      state.selectedBannerIndex);
}

} // namespace orvat
