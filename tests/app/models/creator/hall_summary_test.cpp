/*
 * Feeds JSON to HallSummary::fromJson and compares the decoded fields with tables of expected
 * values, then checks the age texts of hallPublishedLabel against a fixed moment. The recent
 * login, the activity and the creator id are varied in separate tests, which shows that a bad
 * login or activity is dropped without an exception and without spoiling the fields beside it.
 * Each table row runs under its own trace, so a failed check names the input that caused it.
 */
#include "app/models/creator/hall_summary.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

using namespace orvat;
using namespace std::chrono_literals;

namespace {

// Json::parse throws on malformed text, so a typo in a literal fails the test instead of passing
// as an empty summary.
HallSummary decoded(const char *text)
{
    return HallSummary::fromJson(Json::parse(text));
}

// The label needs both halves, but validFor follows from the number alone: 45 gives 45s even
// beside an unknown bucket, while a text, true or null gives 0. The result is capped at one
// minute, so 90 comes out as 60s.
TEST(HallSummary, TheSignInLabelNeedsAKnownBucketAndAPositiveNumericValidity)
{
    struct Case
    {
        // Parsed as a value of its own, so a row can also put a bare text or null where the object
        // belongs.
        const char *recentLogin;
        std::optional<QString> label;
        std::chrono::microseconds validFor;
    };
    const QString within15 = QStringLiteral("15分钟内登录");
    const QString within30 = QStringLiteral("30分钟内登录");
    const Case cases[] = {
        {R"({"bucket": "within_15m", "valid_for_seconds": 45})", within15, 45s},
        {R"({"bucket": "within_30m", "valid_for_seconds": 45})", within30, 45s},
        {R"({"bucket": "within_15m", "valid_for_seconds": 90})", within15, 60s},
        {R"({"bucket": "within_15m", "valid_for_seconds": 0.5})", within15, 500ms},
        // Rounded down to whole microseconds.
        {R"({"bucket": "within_15m", "valid_for_seconds": 1.0000019})", within15, 1000001us},
        {R"({"bucket": "within_15m", "valid_for_seconds": 0})", std::nullopt, 0us},
        {R"({"bucket": "within_15m", "valid_for_seconds": -5})", std::nullopt, 0us},
        {R"({"bucket": "within_15m", "valid_for_seconds": "30"})", std::nullopt, 0us},
        {R"({"bucket": "within_15m", "valid_for_seconds": null})", std::nullopt, 0us},
        {R"({"bucket": "within_15m", "valid_for_seconds": true})", std::nullopt, 0us},
        {R"({"bucket": "within_15m"})", std::nullopt, 0us},
        // An unknown bucket shows nothing, whatever its validity.
        {R"({"bucket": "within_1h", "valid_for_seconds": 45})", std::nullopt, 45s},
        {R"({"bucket": 15, "valid_for_seconds": 45})", std::nullopt, 45s},
        {R"("within_15m")", std::nullopt, 0us},
        {R"(null)", std::nullopt, 0us},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.recentLogin);
        // The creator id rides along in each row to prove that a refused login leaves the rest of
        // the summary readable.
        const HallSummary summary = HallSummary::fromJson(
            Json{{"creator_id", 9}, {"recent_login", Json::parse(c.recentLogin)}});
        EXPECT_EQ(summary.recentLoginLabel, c.label);
        EXPECT_EQ(summary.validFor, c.validFor);
        EXPECT_EQ(summary.creatorId, 9);
    }
}

// Infinity must not count as a very long validity and end up at the 60s cap. NaN is the harder
// case: every ordered comparison with it is false, so a mere check for values at or below 0 would
// let it through.
TEST(HallSummary, ANonFiniteValidityShowsNoLabel)
{
    for (const double value : {std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(value);
        // Built in memory because JSON text has no spelling for infinity or NaN.
        Json item = {{"creator_id", 1},
                     {"recent_login", {{"bucket", "within_15m"}, {"valid_for_seconds", value}}}};
        const HallSummary summary = HallSummary::fromJson(item);
        EXPECT_FALSE(summary.recentLoginLabel);
        EXPECT_EQ(summary.validFor, 0us);
    }
}

// The activity is all or nothing: one bad or absent count, or a state outside the known ones,
// leaves the whole optional empty. A float such as 0.0 passes as a count, but digits in a text do
// not.
TEST(HallSummary, ActivityNeedsNumericNonNegativeCountsAndAKnownState)
{
    struct Case
    {
        const char *activity;
        bool present;
    };
    const Case cases[] = {
        {R"({"published_posts_7d": 3, "published_posts_30d": 9, "latest_post_state": "none"})",
         true},
        {R"({"published_posts_7d": 0, "published_posts_30d": 0.0, "latest_post_state": "unavailable"})",
         true},
        {R"({"published_posts_7d": "3", "published_posts_30d": 9, "latest_post_state": "none"})",
         false},
        {R"({"published_posts_7d": -1, "published_posts_30d": 9, "latest_post_state": "none"})",
         false},
        {R"({"published_posts_7d": 3, "published_posts_30d": 9, "latest_post_state": "gone"})",
         false},
        {R"({"published_posts_7d": 3, "latest_post_state": "none"})", false},
        {R"({"published_posts_7d": 3, "published_posts_30d": 9})", false},
        {R"([])", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.activity);
        const HallSummary summary = HallSummary::fromJson(
            Json{{"creator_id", 4},
                 {"recent_login", {{"bucket", "within_30m"}, {"valid_for_seconds", 45}}},
                 {"activity", Json::parse(c.activity)}});
        EXPECT_EQ(summary.activity.has_value(), c.present);
        // The label does not depend on the activity.
        EXPECT_EQ(summary.recentLoginLabel, QStringLiteral("30分钟内登录"));
    }
}

TEST(HallSummary, ActivityReadsItsFieldsAndTheLatestPostOnlyWhenAvailable)
{
    // Three number rules meet here: the creator id may be a text, a count loses its fraction (2.9
    // becomes 2), and the post id may be a text as well. The title keeps its surrounding blanks.
    const HallSummary available = decoded(R"({"creator_id": "12", "activity": {
        "published_posts_7d": 2.9, "published_posts_30d": 7,
        "last_published_at": "2026-12-15T08:30:00Z",
        "latest_post_state": "available",
        "latest_post": {"id": "88", "title": " 新作 "}}})");
    EXPECT_EQ(available.creatorId, 12);
    // Asserted rather than expected, because the lines below dereference the optional.
    ASSERT_TRUE(available.activity);
    EXPECT_EQ(available.activity->publishedPosts7d, 2);
    EXPECT_EQ(available.activity->publishedPosts30d, 7);
    EXPECT_EQ(available.activity->lastPublishedAt,
              QDateTime(QDate(2026, 12, 15), QTime(8, 30), QTimeZone::utc()));
    EXPECT_EQ(available.activity->latestPostState, QStringLiteral("available"));
    EXPECT_EQ(available.activity->latestPostId, 88);
    EXPECT_EQ(available.activity->latestPostTitle, QStringLiteral(" 新作 "));

    // A missing or unreadable post empties only its own two fields; the activity around it stays.
    // Unlike the counts, an id with a fraction is refused, so 12.5 gives none and not 12, while a
    // numeric title turns into its text.
    struct Case
    {
        const char *json;
        std::optional<qint64> postId;
        std::optional<QString> title;
    };
    const Case cases[] = {
        // "none" ignores a latest post that is there.
        {R"({"published_posts_7d": 0, "published_posts_30d": 0, "latest_post_state": "none",
             "latest_post": {"id": 5, "title": "x"}})",
         std::nullopt, std::nullopt},
        {R"({"published_posts_7d": 0, "published_posts_30d": 0, "latest_post_state": "available"})",
         std::nullopt, std::nullopt},
        {R"({"published_posts_7d": 0, "published_posts_30d": 0, "latest_post_state": "available",
             "latest_post": {"id": 12.5, "title": 7}})",
         std::nullopt, QStringLiteral("7")},
        {R"({"published_posts_7d": 0, "published_posts_30d": 0, "latest_post_state": "available",
             "latest_post": {"id": "x1", "title": null}})",
         std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const HallSummary summary =
            HallSummary::fromJson(Json{{"creator_id", 1}, {"activity", Json::parse(c.json)}});
        ASSERT_TRUE(summary.activity);
        EXPECT_EQ(summary.activity->latestPostId, c.postId);
        EXPECT_EQ(summary.activity->latestPostTitle, c.title);
        // No row carries a publishing time, so the field has to stay empty and not hold some
        // default date.
        EXPECT_FALSE(summary.activity->lastPublishedAt);
    }
}

// Anything that is not a whole number gives 0, so 0 stands for "no usable id". Text is read as a
// whole: "12a" is refused, not cut to 12.
TEST(HallSummary, ACreatorIdMustBeAWholeNumber)
{
    struct Case
    {
        const char *json;
        qint64 id;
    };
    const Case cases[] = {{R"({"creator_id": 12})", 12},   {R"({"creator_id": "12"})", 12},
                          {R"({"creator_id": 12.5})", 0},  {R"({"creator_id": "12a"})", 0},
                          {R"({"creator_id": null})", 0},  {R"({})", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(decoded(c.json).creatorId, c.id);
    }
}

TEST(HallPublishedLabel, CountsWholeUnitsAndGivesNothingForTheFuture)
{
    // The current time is passed in, so the labels do not depend on the clock of the machine
    // running the test.
    const QDateTime now(QDate(2026, 12, 16), QTime(15, 30), QTimeZone::utc());
    struct Case
    {
        qint64 secondsAgo;
        std::optional<QString> label;
    };
    // The rows sit on both sides of each unit change. 3599 seconds are 59 whole minutes and 3600
    // the first hour; 86340 seconds are still 23 hours. Days are the largest unit, so 45 days do
    // not turn into months.
    const Case cases[] = {
        {0, QStringLiteral("刚刚")},
        {59, QStringLiteral("刚刚")},
        {60, QStringLiteral("1分钟前")},
        {59 * 60 + 59, QStringLiteral("59分钟前")},
        {60 * 60, QStringLiteral("1小时前")},
        {23 * 3600 + 59 * 60, QStringLiteral("23小时前")},
        {24 * 3600, QStringLiteral("1天前")},
        {45 * 24 * 3600, QStringLiteral("45天前")},
        {-1, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        // The sign is flipped to go back in time, so the row with -1 lands one second after now.
        EXPECT_EQ(hallPublishedLabel(now.addSecs(-c.secondsAgo), now), c.label);
    }
}

} // namespace
