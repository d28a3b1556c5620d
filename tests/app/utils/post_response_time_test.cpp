#include "app/utils/post_response_time.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orvat {
namespace {

using nlohmann::json;

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

QDateTime local(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

struct Case
{
    const char *name;
    json map;
    std::optional<QDateTime> expected;
};

TEST(PostResponseTime, ReadsTheZonedUtcFieldFirstAndFallsBackToThePlainOne)
{
    const Case cases[] = {
        {"utc field with Z",
         {{"published_at_utc", "2024-05-01T10:00:00Z"}},
         utc(2024, 5, 1, 10, 0)},
        {"utc field with lower-case z",
         {{"published_at_utc", "2024-05-01T10:00:00z"}},
         utc(2024, 5, 1, 10, 0)},
        {"utc field with +08:00",
         {{"published_at_utc", "2024-05-01T10:00:00+08:00"}},
         utc(2024, 5, 1, 2, 0)},
        {"utc field with -0530",
         {{"published_at_utc", "2024-05-01T10:00:00-0530"}},
         utc(2024, 5, 1, 15, 30)},
        {"utc field trimmed",
         {{"published_at_utc", "  2024-05-01T10:00:00.250Z \n"}},
         utc(2024, 5, 1, 10, 0, 0, 250)},
        {"utc field without zone",
         {{"published_at_utc", "2024-05-01T10:00:00"}, {"published_at", "2024-05-01T12:00:00Z"}},
         utc(2024, 5, 1, 12, 0)},
        {"utc field with a two-digit offset",
         {{"published_at_utc", "2024-05-01T10:00:00+08"}, {"published_at", "2024-05-01T12:00:00Z"}},
         utc(2024, 5, 1, 12, 0)},
        {"utc field that is not text",
         {{"published_at_utc", 1714557600}, {"published_at", "2024-05-01 12:00:00"}},
         local(2024, 5, 1, 12, 0)},
        {"utc field with an impossible date",
         {{"published_at_utc", "2024-13-01T10:00:00Z"}, {"published_at", "2024-05-01"}},
         local(2024, 5, 1, 0, 0)},
        {"plain field without zone is local",
         {{"published_at", "2024-05-01 08:30:15.25"}},
         local(2024, 5, 1, 8, 30, 15, 250)},
        {"plain field with two-digit offset",
         {{"published_at", "2024-05-01T10:00:00+08"}},
         utc(2024, 5, 1, 2, 0)},
        {"plain field with comma fraction",
         {{"published_at", "2024-05-01T10:00:00,5Z"}},
         utc(2024, 5, 1, 10, 0, 0, 500)},
        {"plain field, basic format",
         {{"published_at", "20240501T100000Z"}},
         utc(2024, 5, 1, 10, 0)},
        {"plain field date only", {{"published_at", "2024-02-29"}}, local(2024, 2, 29, 0, 0)},
        {"plain field with a final line break",
         {{"published_at", "2024-05-01T10:00:00Z\n"}},
         std::nullopt},
        {"plain field with an impossible day", {{"published_at", "2023-02-29"}}, std::nullopt},
        {"plain field with an impossible hour",
         {{"published_at", "2024-05-01T24:00:00"}},
         std::nullopt},
        {"plain field full-width digits", {{"published_at", "２０２４-05-01"}}, std::nullopt},
        {"plain field empty", {{"published_at", ""}}, std::nullopt},
        {"plain field null", {{"published_at", nullptr}}, std::nullopt},
        {"plain field garbage", {{"published_at", "昨天"}}, std::nullopt},
        {"absent", json::object(), std::nullopt},
        {"not an object", json::array({"2024-05-01"}), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = postResponseTime(c.map, "published_at");
        ASSERT_EQ(result.has_value(), c.expected.has_value());
        if (result) {
            EXPECT_EQ(*result, *c.expected);
            EXPECT_EQ(result->timeSpec(), Qt::LocalTime);
        }
    }
}

TEST(PostResponseTime, ReadsTheKeyItIsGiven)
{
    const json comment = {{"created_at", "2024-05-01T10:00:00Z"},
                          {"published_at", "2020-01-01T00:00:00Z"}};
    EXPECT_EQ(postResponseTime(comment, "created_at"), utc(2024, 5, 1, 10, 0));
}

} // namespace
} // namespace orvat
