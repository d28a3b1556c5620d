/*
 * Tests how an activity reply becomes an ActivityDetail, and how its dates are shortened for
 * display. Small builders make a valid reply, and each test varies a few keys and decodes it
 * again. Together the cases draw a line between values that fall back to a default, such as an
 * unreadable sort order, and shapes that make the whole decode throw a FormatException, such as a
 * missing id. Topic order matters most, because the participation topic is picked from the list
 * after sorting.
 */
#include "app/core/errors/format_exception.h"
#include "app/models/activity/activity_detail.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <limits>

using namespace orvat;

namespace {

// The default role does not qualify a topic for participation, so a topic built without a role can
// qualify only through sort order 0.
Json topic(qint64 id, int sortOrder, const char *role = "related")
{
    return Json{{"id", id}, {"name", "t" + std::to_string(id)}, {"sort_order", sortOrder},
                {"role", role}};
}

Json activity(Json topics)
{
    return Json{{"id", 7}, {"title", "城市漫步季"}, {"topics", std::move(topics)}};
}

QList<qint64> idsOf(const QList<ActivityTopic> &topics)
{
    QList<qint64> ids;
    for (const ActivityTopic &t : topics)
        ids.append(t.id);
    return ids;
}

TEST(ActivityDetail, TopicsSortByOrderAndTheParticipationTopicIsTheFirstThatQualifies)
{
    struct Case
    {
        const char *what;
        Json topics;
        QList<qint64> order;
        qint64 participation;
    };
    // After sorting, the first topic with order 0 or the participation role is chosen, and the
    // first of all if none has either. In the third case the sorted ids are 1, 2, 3; topic 1 has
    // order 1 and a plain role, so topic 2 wins although topic 3 came first in the reply. The sort
    // must be stable, or topics 5, 4 and 6, which share order 1, could change places.
    const Case cases[] = {
        {"none qualifies: the first after sorting",
         Json::array({topic(3, 3), topic(1, 1), topic(2, 2)}),
         {1, 2, 3},
         1},
        {"an order 0 topic sorts first and qualifies",
         Json::array({topic(3, 3), topic(1, 1), topic(2, 2), topic(9, 0)}),
         {9, 1, 2, 3},
         9},
        {"the role qualifies too; the one sorted first wins",
         Json::array({topic(3, 3, "participation"), topic(1, 1), topic(2, 2, "participation")}),
         {1, 2, 3},
         2},
        {"equal orders keep the reply's order",
         Json::array({topic(5, 1), topic(4, 1), topic(6, 1), topic(2, 0, "participation")}),
         {2, 5, 4, 6},
         2},
        {"a missing role reads participation",
         Json::array({topic(4, 4), Json{{"id", 8}, {"sort_order", 6}}}),
         {4, 8},
         8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ActivityDetail detail = ActivityDetail::fromJson(activity(c.topics));
        EXPECT_EQ(idsOf(detail.topics), c.order);
        EXPECT_EQ(detail.participationTopic.id, c.participation);
    }
}

TEST(ActivityDetail, AnEmptyTopicListTakesTheParticipationTopicAlone)
{
    Json data = activity(Json::array());
    // The id arrives as text and is still read as the number 12. Its role and order would not
    // qualify it in a list, but with no list it is taken as it is and becomes the only topic.
    data["participation_topic"] = Json{{"id", "12"}, {"name", "咖啡探店"}, {"sort_order", 5},
                                       {"role", "related"}};
    const ActivityDetail detail = ActivityDetail::fromJson(data);
    ASSERT_EQ(detail.topics.size(), 1);
    EXPECT_EQ(detail.topics[0].id, 12);
    EXPECT_EQ(detail.participationTopic, detail.topics[0]);

    // With a list, the participation topic of the reply is not added.
    data["topics"] = Json::array({topic(3, 3)});
    EXPECT_EQ(idsOf(ActivityDetail::fromJson(data).topics), QList<qint64>{3});
    // An absent list behaves like an empty one.
    data.erase("topics");
    EXPECT_EQ(idsOf(ActivityDetail::fromJson(data).topics), QList<qint64>{12}) << "absent list";
}

TEST(ActivityDetail, SortOrdersKeepTheirWholeRangeAndLargerOnesKeepTheirSide)
{
    // 2^32 would read 0 if cut to 32 bits: first place, and the participation topic.
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    constexpr qint64 smallest = std::numeric_limits<qint64>::min();
    struct Case
    {
        const char *what;
        Json order;
        qint64 read;
    };
    // Whole numbers outside 64 bits stop at the nearest end instead of wrapping:
    // 18446744073709551615 cast to a signed number would be -1 and tie with topic 3. Likewise
    // -4294967295 cut to 32 bits would be 1 and move from the front to behind topic 3. What is no
    // whole number reads 0, so 2.5 is not rounded to 2.
    const Case cases[] = {
        {"2^32", 4294967296LL, 4294967296LL},
        {"-(2^32) + 1", -4294967295LL, -4294967295LL},
        {"the largest 64-bit number", largest, largest},
        {"the smallest 64-bit number", smallest, smallest},
        {"2^32 as text", "4294967296", 4294967296LL},
        {"past 64 bits", 18446744073709551615ULL, largest},
        {"past 64 bits as a float", 1e30, largest},
        {"far below 64 bits as a float", -1e30, smallest},
        {"past 64 bits as text", "99999999999999999999", largest},
        {"below 64 bits as text", "-99999999999999999999", smallest},
        {"no number", "soon", 0},
        {"a fraction", 2.5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Built with the plain role, so only a wrongly read order of 0 could make it the
        // participation topic.
        Json far = topic(8, 0);
        far["sort_order"] = c.order;
        // The neighbours have orders 1 and -1, so a value that lands on the wrong side of zero
        // changes the sequence. Topic 2 holds the participation role and has to win whenever topic
        // 8 does not read 0.
        const ActivityDetail detail = ActivityDetail::fromJson(
            activity(Json::array({far, topic(2, 1, "participation"), topic(3, -1)})));
        EXPECT_EQ(detail.topics.size(), 3);
        const auto it = std::find_if(detail.topics.cbegin(), detail.topics.cend(),
                                     [](const ActivityTopic &t) { return t.id == 8; });
        // Must hold before the iterator is dereferenced below.
        ASSERT_NE(it, detail.topics.cend());
        EXPECT_EQ(it->sortOrder, c.read);
        // The two unreadable orders are left out here, because with order 0 topic 8 does qualify.
        if (c.read != 0) {
            // Placed by its true order, and no order 0 that would make it the participation topic.
            EXPECT_EQ(detail.participationTopic.id, 2);
            EXPECT_EQ(idsOf(detail.topics),
                      c.read > 0 ? QList<qint64>({3, 2, 8}) : QList<qint64>({8, 3, 2}));
        }
    }
}

TEST(ActivityDetail, TextsFlagsAndRulesReadAsTheServiceMeansThem)
{
    const Json data = {
        {"id", "7"},
        {"title", nullptr},
        {"summary", 12},
        {"cover_url", "https://img.example/a.jpg"},
        {"starts_at", "2025-03-01T08:00:00Z"},
        {"topics", Json::array({topic(1, 0)})},
        {"rules", Json::array({Json{{"content", "a"}}, "b", Json{{"content", ""}}, Json::object(),
                               Json{{"content", nullptr}}, 3})},
        {"current_entry_post_id", "88"},
        {"participation_block_reason", nullptr},
        {"lifecycle_state", "ended"},
    };
    const ActivityDetail detail = ActivityDetail::fromJson(data);
    EXPECT_EQ(detail.id, 7);
    // Qt treats a null and an empty QString as equal, so this does not tell which of the two a
    // null title gives.
    EXPECT_EQ(detail.title, QString());
    // A number where text is expected is turned into its text.
    EXPECT_EQ(detail.summary, QStringLiteral("12"));
    EXPECT_EQ(detail.content, QString());
    EXPECT_EQ(detail.startsAt, QStringLiteral("2025-03-01T08:00:00Z"));
    // Only an object with a non-empty content gives a rule. The bare text, the number and the
    // objects with empty, null or no content are skipped without failing the decode.
    EXPECT_EQ(detail.rules, QStringList{QStringLiteral("a")});
    EXPECT_EQ(detail.currentEntryPostId, 88);
    EXPECT_FALSE(detail.participationBlockReason);

    struct Flag
    {
        Json value;
        bool canParticipate;
    };
    // Only a JSON true allows participation; 1 and "true" do not count, and neither does an absent
    // flag, checked further down.
    const Flag flags[] = {{true, true}, {false, false}, {"true", false}, {1, false},
                          {nullptr, false}};
    for (const Flag &f : flags) {
        Json copy = data;
        copy["can_participate"] = f.value;
        EXPECT_EQ(ActivityDetail::fromJson(copy).canParticipate, f.canParticipate) << f.value;
    }
    Json noFlag = data;
    // An unreadable post id gives no value here, whereas an unreadable activity id fails the
    // decode.
    noFlag["current_entry_post_id"] = "soon";
    noFlag["participation_block_reason"] = "名额已满";
    const ActivityDetail other = ActivityDetail::fromJson(noFlag);
    EXPECT_FALSE(other.canParticipate) << "absent";
    EXPECT_FALSE(other.currentEntryPostId);
    EXPECT_EQ(other.participationBlockReason, QStringLiteral("名额已满"));
}

TEST(ActivityDetail, ShapesThatCannotBeShownFailTheWholeDecode)
{
    const Json good = activity(Json::array({topic(1, 0)}));
    const auto without = [&good](const char *key) {
        Json copy = good;
        copy.erase(key);
        return copy;
    };
    // Works on a copy, so each case differs from the good reply in the named key and the cases
    // cannot affect each other.
    const auto with = [&good](const char *key, Json value) {
        Json copy = good;
        copy[key] = std::move(value);
        return copy;
    };
    struct Case
    {
        const char *what;
        Json data;
    };
    // Ids get no fallback: text such as "0x7" and a fraction such as 7.5 are refused, where a sort
    // order would have read 0. A single bad topic is not skipped but fails the whole reply, unlike
    // a bad entry in the rules.
    const Case cases[] = {
        {"no id", without("id")},
        {"an id that is no number", with("id", "seven")},
        {"a hexadecimal id", with("id", "0x7")},
        {"an id with a fraction", with("id", 7.5)},
        {"topics that are no list", with("topics", Json{{"id", 1}})},
        {"a topic that is no object", with("topics", Json::array({topic(1, 0), 5}))},
        {"a topic without id", with("topics", Json::array({Json{{"name", "x"}}}))},
        {"no topics and no participation topic", with("topics", Json::array())},
        {"a participation topic that is no object",
         [&] {
             // The list is nulled so that it cannot supply a topic and the broken participation
             // topic is the one that counts.
             Json copy = with("topics", nullptr);
             copy["participation_topic"] = "城市漫步";
             return copy;
         }()},
        {"rules that are no list", with("rules", "a")},
        {"no object at all", Json::array({good})},
    };
    for (const Case &c : cases) {
        EXPECT_THROW(ActivityDetail::fromJson(c.data), FormatException) << c.what;
    }
    // Null rules are accepted like absent ones; only another type in their place is refused.
    EXPECT_NO_THROW(ActivityDetail::fromJson(with("rules", nullptr)));
}

TEST(ActivityDetail, DatesShowTheirFirstTenCharactersWithDots)
{
    // The first ten characters are kept and their dashes become dots. "2025-3-1" has only eight
    // characters, so it comes back unchanged, dashes included, and an empty text stays empty.
    EXPECT_EQ(activityDateLabel(QStringLiteral("2025-03-01T08:00:00Z")),
              QStringLiteral("2025.03.01"));
    EXPECT_EQ(activityDateLabel(QStringLiteral("2025-03-01")), QStringLiteral("2025.03.01"));
    EXPECT_EQ(activityDateLabel(QStringLiteral("2025-3-1")), QStringLiteral("2025-3-1"));
    EXPECT_EQ(activityDateLabel(QString()), QString());
}

} // namespace
