/*
 * Checks how a creator filter cleans its category and when two filters ask for the same list. The
 * cleaned category, the sort and the follower bounds make up the query key, while the origin flag
 * stays out of it.
 */
#include "app/models/creator/home_creator_filter_selection.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Trimming comes before the comparison, so " recommend " becomes none too. The comparison respects
// case: "Recommend" stays a category.
TEST(HomeCreatorFilterSelection, CategoriesAreTrimmedAndTheAllCreatorsCodesBecomeNone)
{
    struct Case
    {
        const char *text;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"  \t", std::nullopt},
        {"recommend", std::nullopt},
        {" recommend ", std::nullopt},
        {"Recommend", QStringLiteral("Recommend")},
        {" food ", QStringLiteral("food")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HomeCreatorFilterSelection::normalizedCategory(QString::fromUtf8(c.text)),
                  c.expected)
            << c.text;
    EXPECT_EQ(HomeCreatorFilterSelection::normalizedCategory(std::optional<QString>()),
              std::nullopt);
}

TEST(HomeCreatorFilterSelection, TheQueryKeyIgnoresWhereTheSelectionCameFrom)
{
    HomeCreatorFilterSelection hall;
    hall.fromHall = true;
    hall.sort = HomeCreatorSort::followers;
    hall.minimumFollowers = 10;
    HomeCreatorFilterSelection plain = hall;
    plain.fromHall = false;
    EXPECT_TRUE(hall.sameQuery(plain));
    // Equal keys must hash alike, or a hashed container would miss an entry stored under the other
    // selection.
    EXPECT_EQ(qHash(hall.queryKey()), qHash(plain.queryKey()));

    // Each field of the key tells lists apart, a bound of 0 from none too.
    HomeCreatorFilterSelection variants[5] = {hall, hall, hall, hall, hall};
    // Index 0 stays unchanged as the base the other four differ from by one field.
    variants[1].sort = HomeCreatorSort::posts;
    variants[2].category = QStringLiteral("food");
    variants[3].minimumFollowers.reset();
    variants[4].maximumFollowers = 0;
    // A set drops equal keys, so a size of 5 proves that no two variants share one.
    QSet<HomeCreatorQueryKey> keys;
    for (const HomeCreatorFilterSelection &v : variants)
        keys.insert(v.queryKey());
    EXPECT_EQ(keys.size(), 5);

    // Switching the category goes through the same cleaning and keeps the sort and bounds.
    const HomeCreatorFilterSelection tab = hall.withCategory(QStringLiteral(" recommend "));
    EXPECT_EQ(tab.category, std::nullopt);
    EXPECT_EQ(tab.sort, hall.sort);
    EXPECT_EQ(tab.minimumFollowers, hall.minimumFollowers);
    EXPECT_EQ(hall.withCategory(QStringLiteral(" food ")).category, QStringLiteral("food"));
}

} // namespace
