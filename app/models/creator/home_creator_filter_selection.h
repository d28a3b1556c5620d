#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace orvat {

// How the hall of fame ranks creators, in the order the filter page offers them.
enum class HomeCreatorSort { comprehensive, followers, posts, recentActivity, newCreator };

// "comprehensive", "followers", "posts", "recent_activity", "new_creator".
QString homeCreatorSortServerValue(HomeCreatorSort sort);

// What makes two hall lists the same list: `fromHall` is left out.
struct HomeCreatorQueryKey
{
    std::optional<QString> category;
    std::optional<qint64> maximumFollowers;
    std::optional<qint64> minimumFollowers;
    HomeCreatorSort sort = HomeCreatorSort::comprehensive;

    friend bool operator==(const HomeCreatorQueryKey &, const HomeCreatorQueryKey &) = default;
};

size_t qHash(const HomeCreatorQueryKey &key, size_t seed = 0) noexcept;

// The hall's query: sort, one category (none is every creator) and a
// follower range. The filter page takes one in and hands one back.
struct HomeCreatorFilterSelection
{
    // Only on the selection the hall hands to the filter page, which then
    // words its options as the hall does.
    bool fromHall = false;
    HomeCreatorSort sort = HomeCreatorSort::comprehensive;
    std::optional<QString> category;
    std::optional<qint64> minimumFollowers;
    std::optional<qint64> maximumFollowers;

    HomeCreatorQueryKey queryKey() const;
    bool sameQuery(const HomeCreatorFilterSelection &other) const
    {
        return queryKey() == other.queryKey();
    }
    // This selection's sort and range with another category, normalised.
    HomeCreatorFilterSelection withCategory(std::optional<QString> category) const;

    // Trimmed; blank and "recommend" (the all-creators tab) give none.
    static std::optional<QString> normalizedCategory(const QString &category);
    static std::optional<QString> normalizedCategory(const std::optional<QString> &category);

    friend bool operator==(const HomeCreatorFilterSelection &,
                           const HomeCreatorFilterSelection &) = default;
};

} // namespace orvat
