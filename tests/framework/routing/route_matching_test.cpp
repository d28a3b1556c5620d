/*
 * Checks how the route table turns a location into a state and a stack of pages. One table serves
 * the matching and nesting tests: the router walks it in declaration order, descends into
 * children, and takes the first route that fits the whole path and has a page. The rest covers the
 * way back, from a route's name and parameters to a location, and the tables the constructor
 * refuses.
 */
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "routing_test_support.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

using test::page;

RouterConfig matchingTable()
{
    RouterConfig config;
    config.initialLocation = "/home";
    // Order matters here: "manage" and "create" stand before the parameter routes of the same
    // length, which would otherwise take them as a group_id or chat_group_id.
    config.routes = {
        page("/mine/bookmark-groups"),
        page("/mine/bookmark-groups/manage"),
        page("/mine/bookmark-groups/:group_id"),
        page("/chat-groups/create"),
        page("/chat-groups/:chat_group_id/settings"),
        page("/chat-groups/:chat_group_id"),
        page("/companion/bookings/:booking_id/payments/:record_id"),
        page("/companion/bookings/:booking_id"),
        // Declaration order decides: the parameter route shadows the literal one.
        page("/shadow/:id"),
        page("/shadow/literal"),
        page("/a", {page("b", {page("c/:d")})}),
        // A route without page only groups its children.
        Route{.path = "/group", .routes = {page("x")}},
        ShellRoute{.branches = {{.routes = {page("/home", {page("activity")})}},
                                {.routes = {page("/mine", {page("settings")})}}}},
    };
    return config;
}

TEST(RouteMatchingTest, TriesRoutesInOrderDepthFirst)
{
    struct Case
    {
        QString location;
        QString pattern; // empty: no route matches
        // Decoded values. Segments are split before decoding, so "g%2F1" is one segment and gives
        // "g/1".
        QHash<QString, QString> parameters;
        // Set only where the router's location differs from the one asked for, as "/a/b/" becomes
        // "/a/b".
        QString uri;
    };
    // The last five rows find no route: "/group" has no page of its own, "/mine/nope" and
    // "/chat-groups/12/other" match only in their first part, "/A" differs in case, and "relative"
    // is no valid location, which also counts as NotFound.
    const Case cases[] = {
        {"/mine/bookmark-groups/manage", "/mine/bookmark-groups/manage", {}, {}},
        {"/mine/bookmark-groups/g%2F1",
         "/mine/bookmark-groups/:group_id",
         {{"group_id", "g/1"}},
         {}},
        {"/chat-groups/create", "/chat-groups/create", {}, {}},
        {"/chat-groups/12", "/chat-groups/:chat_group_id", {{"chat_group_id", "12"}}, {}},
        {"/chat-groups/12/settings",
         "/chat-groups/:chat_group_id/settings",
         {{"chat_group_id", "12"}},
         {}},
        {"/companion/bookings/b%201/payments/%E4%BD%A0?x=1",
         "/companion/bookings/:booking_id/payments/:record_id",
         {{"booking_id", "b 1"}, {"record_id", "你"}},
         {}},
        {"/shadow/literal", "/shadow/:id", {{"id", "literal"}}, {}},
        {"/a/b/c/x", "/a/b/c/:d", {{"d", "x"}}, {}},
        {"/a/b/", "/a/b", {}, "/a/b"},
        {"/group/x", "/group/x", {}, {}},
        {"/mine/settings", "/mine/settings", {}, {}},
        {"/home/activity?from=1", "/home/activity", {}, {}},
        {"/group", "", {}, {}},
        {"/mine/nope", "", {}, {}},
        {"/chat-groups/12/other", "", {}, {}},
        {"/A", "", {}, {}},
        {"relative", "", {}, {}},
    };
    Router router(matchingTable());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        router.go(c.location);
        const auto state = router.currentState();
        ASSERT_TRUE(state);
        if (c.pattern.isEmpty()) {
            ASSERT_TRUE(state->error);
            EXPECT_EQ(state->error->kind, RouteError::Kind::NotFound);
            continue;
        }
        EXPECT_FALSE(state->error);
        EXPECT_EQ(state->pattern, c.pattern);
        EXPECT_EQ(state->pathParameters, c.parameters);
        EXPECT_EQ(router.location(), c.uri.isEmpty() ? c.location : c.uri);
    }
}

TEST(RouteMatchingTest, NestedRoutesStackTheirParentsWithTheirOwnLocations)
{
    Router router(matchingTable());
    router.go("/a/b/c/x?q=1", std::string("extra"));

    // One page per matched route, each parent under the part of the path matched so far; the query
    // stays with the last one.
    EXPECT_EQ(router.rootNavigator()->locations(), QStringList({"/a", "/a/b", "/a/b/c/x?q=1"}));
    const auto state = router.currentState();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->queryParameter("q"), "1");
    // The extra is read by its stored type: std::string gives a pointer to the value, int a null
    // pointer.
    ASSERT_TRUE(state->extraAs<std::string>());
    EXPECT_EQ(*state->extraAs<std::string>(), "extra");
    EXPECT_EQ(state->extraAs<int>(), nullptr);
    EXPECT_TRUE(router.canPop());
}

TEST(RouteMatchingTest, NamedLocationsEncodeTheirParameters)
{
    RouterConfig config;
    config.routes = {
        Route{.path = "/", .builder = test::labelPage},
        Route{.path = "/companion/bookings/:booking_id",
              .name = "booking",
              .builder = test::labelPage,
              .routes = {Route{
                  .path = "messages", .name = "booking-messages", .builder = test::labelPage}}},
    };
    Router router(std::move(config));

    EXPECT_EQ(router.namedLocation("booking", {{"booking_id", "a/b c"}}, {{"tab", "all x"}}),
              "/companion/bookings/a%2Fb%20c?tab=all+x");
    // The child's location includes its parent's path, so the parent's booking_id has to be passed
    // although "messages" itself has no parameter.
    const QString messages = router.namedLocation("booking-messages", {{"booking_id", "7"}});
    EXPECT_EQ(messages, "/companion/bookings/7/messages");
    router.go(messages);
    EXPECT_EQ(router.currentState()->name, "booking-messages");

    // An unknown name throws, and so does a missing path parameter, since no location can be built
    // without it.
    EXPECT_THROW(router.namedLocation("nobody"), std::invalid_argument);
    EXPECT_THROW(router.namedLocation("booking"), std::invalid_argument);
}

TEST(RouteMatchingTest, MalformedTablesAreRefused)
{
    struct Case
    {
        const char *what;
        std::vector<RouteEntry> routes;
    };
    // In "parameter twice" the two ":id" sit in parent and child, whose values share one map keyed
    // by name, so it could not hold both.
    const Case cases[] = {
        {"relative top-level path", {page("home")}},
        {"absolute child path", {page("/a", {page("/b")})}},
        {"empty segment", {page("/a//b")}},
        {"parameter twice", {page("/a/:id", {page(":id")})}},
        {"route with nothing", {Route{.path = "/a"}}},
        {"name twice",
         {Route{.path = "/a", .name = "n", .builder = test::labelPage},
          Route{.path = "/b", .name = "n", .builder = test::labelPage}}},
        {"shell without branch", {ShellRoute{}}},
        {"branch without route", {ShellRoute{.branches = {ShellBranch{}}}}},
        {"branch starting at a parameter",
         {ShellRoute{.branches = {{.routes = {page("/u/:id")}}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RouterConfig config;
        config.routes = c.routes;
        // The table is checked in the constructor, so a bad one fails before the test navigates
        // anywhere.
        EXPECT_THROW(Router router(std::move(config)), std::invalid_argument);
    }
}

} // namespace
} // namespace orvat
