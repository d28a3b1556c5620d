/*
 * Covers the text form of locations, parsed into decoded segments and query items and built back
 * from them, and the reading of numbers from a route state. Two encodings run through it: path
 * segments write a space as %20 and take "+" literally, while query text writes a space as "+".
 */
#include "framework/routing/route_location.h"
#include "framework/routing/route_state.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

TEST(RouteLocationTest, ParsesPathsAndQueries)
{
    struct Case
    {
        QString text;
        // Normalised but still encoded: a trailing slash, an empty query and the fragment are
        // dropped, while escapes stay as written. The segments and query below hold the decoded
        // text.
        QString uri;
        QStringList segments;
        QueryItems query;
    };
    // In the last row the empty piece between the two "&" gives no item, a key without "=" gets an
    // empty value, and only the first "=" splits, so "k=v=w" gives "v=w".
    const Case cases[] = {
        {"/", "/", {}, {}},
        {"/home", "/home", {"home"}, {}},
        {"/mine/", "/mine", {"mine"}, {}},
        {"/mine/?", "/mine", {"mine"}, {}},
        {"/posts/3?comment_id=9#top",
         "/posts/3?comment_id=9",
         {"posts", "3"},
         {{"comment_id", "9"}}},
        // An encoded slash stays inside its segment.
        {"/companion/bookings/a%2Fb",
         "/companion/bookings/a%2Fb",
         {"companion", "bookings", "a/b"},
         {}},
        {"/s/%E4%BD%A0%E5%A5%BD", "/s/%E4%BD%A0%E5%A5%BD", {"s", "你好"}, {}},
        // "+" is a space in the query only.
        {"/search/a+b?keyword=a+b%2B&scope=",
         "/search/a+b?keyword=a+b%2B&scope=",
         {"search", "a+b"},
         {{"keyword", "a b+"}, {"scope", ""}}},
        {"/x?flag&&k=v=w", "/x?flag&&k=v=w", {"x"}, {{"flag", ""}, {"k", "v=w"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto location = RouteLocation::parse(c.text);
        ASSERT_TRUE(location);
        EXPECT_EQ(location->uri(), c.uri);
        EXPECT_EQ(location->segments(), c.segments);
        EXPECT_EQ(location->query(), c.query);
    }
}

TEST(RouteLocationTest, RefusesWhatIsNotAnAbsolutePath)
{
    // Refused for being empty, lacking the leading slash or having an empty segment. One trailing
    // slash is allowed, but "/a//" still has an empty segment once that is taken off.
    for (const QString text : {"", "home", "https://example.com/home", "/a//b", "?x=1", "/a//"}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(RouteLocation::parse(text));
    }
}

TEST(RouteLocationTest, EncodesComponentsAndBuildsLocations)
{
    EXPECT_EQ(RouteLocation::encodeComponent("a/b c?&=#%"), "a%2Fb%20c%3F%26%3D%23%25");
    EXPECT_EQ(RouteLocation::encodeComponent("A-z_0.!~*'()"), "A-z_0.!~*'()");
    EXPECT_EQ(RouteLocation::encodeComponent("你"), "%E4%BD%A0");
    EXPECT_EQ(RouteLocation::encodeQueryComponent("a b+c&d"), "a+b%2Bc%26d");

    // The slash in "x/y" must be escaped, or parsing would give four segments instead of three.
    const QString built =
        RouteLocation::build({"companion", "bookings", "x/y"}, {{"title", "你 好"}, {"k", "a&b"}});
    EXPECT_EQ(built, "/companion/bookings/x%2Fy?title=%E4%BD%A0+%E5%A5%BD&k=a%26b");
    // What is built reads back unchanged.
    const auto parsed = RouteLocation::parse(built);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->segments(), QStringList({"companion", "bookings", "x/y"}));
    EXPECT_EQ(parsed->query(), QueryItems({{"title", "你 好"}, {"k", "a&b"}}));
}

TEST(RouteStateTest, ReadsIntegersStrictlyInPathsAndLenientlyInQueries)
{
    RouteState state;
    state.pathParameters = {{"id", "42"},
                            {"neg", "-7"},
                            {"bad", "4x"},
                            {"space", " 4"},
                            {"huge", "99999999999999999999"}};
    state.query = {{"n", "12"}, {"n", "13"}, {"bad", "1.5"}, {"empty", ""}};

    EXPECT_EQ(state.pathInteger("id"), 42);
    EXPECT_EQ(state.pathInteger("neg"), -7);
    // "huge" has only digits but exceeds 64 bits, so it has to be refused and not wrapped. A bad
    // path parameter throws, while a bad query value gives an empty result.
    for (const QString key : {"bad", "space", "huge", "missing"}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_THROW(state.pathInteger(key), std::invalid_argument);
    }
    EXPECT_EQ(state.queryInteger("n"), 12); // the first value counts
    EXPECT_EQ(state.queryValues("n"), QStringList({"12", "13"}));
    EXPECT_EQ(state.queryInteger("bad"), std::nullopt);
    EXPECT_EQ(state.queryInteger("empty"), std::nullopt);
    EXPECT_EQ(state.queryInteger("missing"), std::nullopt);
}

} // namespace
} // namespace orvat
