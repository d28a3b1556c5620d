/*
 * Turns the hall's filter choice into a comparable, hashable query key and into the sort names
 * sent to the server. A selection makes its key by dropping fromHall, so two selections differing
 * only there name the same list. Category changes through withCategory are normalised, whereas
 * queryKey takes the stored category as it is.
 */
#include "home_creator_filter_selection.h"

#include <QHashFunctions>

namespace orvat {

QString homeCreatorSortServerValue(HomeCreatorSort sort)
{
    switch (sort) {
    case HomeCreatorSort::comprehensive:
        return QStringLiteral("comprehensive");
    case HomeCreatorSort::followers:
        return QStringLiteral("followers");
    case HomeCreatorSort::posts:
        return QStringLiteral("posts");
    case HomeCreatorSort::recentActivity:
        return QStringLiteral("recent_activity");
    case HomeCreatorSort::newCreator:
        return QStringLiteral("new_creator");
    }
    // Reached only by a value outside the enumerators. With no default case in the switch,
    // compilers can warn when a new sort is not handled.
    return QStringLiteral("comprehensive");
}

size_t qHash(const HomeCreatorQueryKey &key, size_t seed) noexcept
{
    // Presence is hashed beside the value, so no minimum and a minimum of 0, which are unequal
    // keys, feed different input to the hash.
    return qHashMulti(seed, key.category.has_value(), key.category.value_or(QString()),
                      key.maximumFollowers.has_value(), key.maximumFollowers.value_or(0),
                      key.minimumFollowers.has_value(), key.minimumFollowers.value_or(0),
                      static_cast<int>(key.sort));
}

HomeCreatorQueryKey HomeCreatorFilterSelection::queryKey() const
{
    // Filled by position in the key's declaration order, maximum before minimum. Both have the
    // same type, so swapping them would still compile.
    return HomeCreatorQueryKey{category, maximumFollowers, minimumFollowers, sort};
}

HomeCreatorFilterSelection
HomeCreatorFilterSelection::withCategory(std::optional<QString> nextCategory) const
{
    // The copy keeps fromHall as well as the sort and the range.
    HomeCreatorFilterSelection next = *this;
    next.category = normalizedCategory(nextCategory);
    return next;
}

std::optional<QString> HomeCreatorFilterSelection::normalizedCategory(const QString &category)
{
    const QString trimmed = category.trimmed();
    // The comparison follows trimming and minds case: " recommend " gives none, "Recommend" stays
    // a category.
    if (trimmed.isEmpty() || trimmed == QLatin1String("recommend"))
        return std::nullopt;
    return trimmed;
}

std::optional<QString>
HomeCreatorFilterSelection::normalizedCategory(const std::optional<QString> &category)
{
    if (!category)
        return std::nullopt;
    // Dereferencing selects the QString overload, so this does not call itself.
    return normalizedCategory(*category);
}

} // namespace orvat
