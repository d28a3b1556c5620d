/*
 * Runs tables of addresses, switch states and notification texts through the companion
 * availability functions and compares each verdict with the expected one. Path recognition comes
 * first, since the request and route rules only make sense for addresses inside the companion
 * area. Those rules are then checked against several CompanionSwitches values, requests by method
 * and path, pages by location with its query. The notification test covers recognition and then
 * hiding, which also depends on whether a switch state is present. The closing test turns to
 * outside sign-in and expects none on this platform.
 */
#include "app/config/companion_availability.h"
#include "app/config/third_party_auth_capabilities.h"

#include <gtest/gtest.h>

using namespace orvat;

// The accepted prefixes are /companion, /api/v1/companion and /api/v2/companion. What follows is
// returned with its leading slash, or as "/" when nothing follows, and a host or query is dropped.
// The prefix has to end at a segment boundary, so /api/v1/companionship is outside.
TEST(CompanionAvailability, FindsThePathInsideTheCompanionArea)
{
    struct Case
    {
        const char *path;
        // nullopt marks an address outside the area, which differs from "/", the root of the area
        // itself.
        std::optional<QString> rel;
    };
    const Case cases[] = {
        {"/api/v1/companion", QStringLiteral("/")},
        {"/api/v1/companion/orders", QStringLiteral("/orders")},
        {"/api/v2/companion/bookings/7", QStringLiteral("/bookings/7")},
        {"/companion", QStringLiteral("/")},
        {"/companion/benefits?tab=mall", QStringLiteral("/benefits")},
        {"https://api.example.com/api/v1/companion/status", QStringLiteral("/status")},
        {"/api/v1/companionship", std::nullopt},
        {"/api/v3/companion/x", std::nullopt},
        {"/home", std::nullopt},
        // As sent: an encoded slash stays inside its segment; dot segments resolve.
        {"/companion/bookings/a%2Fb/revise", QStringLiteral("/bookings/a%2Fb/revise")},
        {"/companion/pro%64ucts", QStringLiteral("/products")},
        {"/companion/orders/../quotes", QStringLiteral("/quotes")},
        {"/home/../companion/quotes", QStringLiteral("/quotes")},
        {"/companion/../home", std::nullopt},
    };
    // %64 is a plain letter, so pro%64ucts becomes products, while decoding %2F would turn the one
    // segment a%2Fb into two. Dot segments are resolved before the prefix is looked for, so
    // /home/../companion/quotes is inside and /companion/../home is not.
    for (const auto &c : cases) {
        EXPECT_EQ(companionRelativePath(QString::fromLatin1(c.path)), c.rel) << c.path;
        // The yes/no check has to agree with the path lookup on every row, so a prefix added to
        // one of them alone fails here.
        EXPECT_EQ(isCompanionPath(QString::fromLatin1(c.path)), c.rel.has_value()) << c.path;
    }
}

// With all switches off, a companion address is refused except for a GET of its status, while
// /home is outside the area and passes.
TEST(CompanionAvailability, RequestRules)
{
    const CompanionSwitches off{false, false, false};
    // The second switch alone lets orders and /companion/mall be read, but refuses products, mall
    // items, the provider calendar and each POST tried below.
    const CompanionSwitches historyOnly{false, true, false};
    // With the third switch off, bookings can still be read and claimed, but creating, requoting
    // or revising one is refused.
    const CompanionSwitches noSales{true, true, false};
    const CompanionSwitches on{true, true, true};
    struct Case
    {
        CompanionSwitches status;
        const char *method;
        const char *path;
        bool allowed;
    };
    const Case cases[] = {
        {off, "GET", "/home", true},
        {off, "GET", "/api/v1/companion/status", true},
        {off, "POST", "/api/v1/companion/status", false},
        {off, "GET", "/api/v1/companion/orders", false},
        {historyOnly, "GET", "/api/v1/companion/orders", true},
        {historyOnly, "POST", "/api/v1/companion/quotes", false},
        {historyOnly, "GET", "/api/v1/companion/products/3", false},
        {historyOnly, "get", "/api/v1/companion/status", true},
        {noSales, "POST", "/api/v2/companion/bookings", false},
        {noSales, "GET", "/api/v2/companion/bookings", true},
        {noSales, "POST", "/api/v2/companion/bookings/7/claim", true},
        {noSales, "POST", "/api/v2/companion/bookings/7/requote", false},
        {noSales, "POST", "/companion/demand-quotes", false},
        {historyOnly, "POST", "/api/v2/companion/bookings/7/accept", false},
        {historyOnly, "GET", "/companion/provider/calendar/2026-01", false},
        {historyOnly, "POST", "/companion/invitations/bind", false},
        {historyOnly, "GET", "/companion/mall/items", false},
        {historyOnly, "GET", "/companion/mall", true},
        {on, "POST", "/api/v2/companion/bookings/7/revise", true},
        {on, "POST", "/companion/quotes", true},
        {noSales, "POST", "/companion/bookings/a%2Fb/revise", false},
        {noSales, "POST", "/companion/bookings/7%2F8/claim", true},
        {historyOnly, "POST", "/companion/bookings/7%2F8/claim", false},
        {historyOnly, "GET", "/companion/pro%64ucts/3", false},
    };
    // Encoding must not change a verdict: a%2Fb is one booking id, so the revise rule still
    // matches it, and pro%64ucts is refused just as products is. The lower-case "get" row shows
    // that the case of the method does not matter.
    for (const auto &c : cases) {
        // The call takes the path before the method, the reverse of the order in the rows.
        EXPECT_EQ(allowsCompanionRequest(c.status, QString::fromLatin1(c.path), c.method),
                  c.allowed)
            << c.method << ' ' << c.path;
    }
}

// Unlike in the request rules, the query can decide here: under historyOnly, /companion/benefits
// opens with tab=wallet but not with tab=invite or without a tab.
TEST(CompanionAvailability, RouteRules)
{
    const CompanionSwitches off{false, false, false};
    const CompanionSwitches historyOnly{false, true, false};
    const CompanionSwitches noSales{true, true, false};
    struct Case
    {
        CompanionSwitches status;
        const char *location;
        bool allowed;
    };
    const Case cases[] = {
        {off, "/home", true},
        {off, "/companion/orders", false},
        {historyOnly, "/companion/benefits?tab=wallet", true},
        {historyOnly, "/companion/benefits", false},
        {historyOnly, "/companion/benefits?tab=invite", false},
        {historyOnly, "/companion", false},
        {historyOnly, "/companion/provider", false},
        {historyOnly, "/companion/requests/5", false},
        {historyOnly, "/companion/orders/5", true},
        {noSales, "/companion/demands/new", false},
        {noSales, "/companion/products/3/reserve", false},
        {noSales, "/companion", true},
    };
    // Access does not follow from the parent page: historyOnly opens /companion/orders/5 while the
    // /companion root stays closed.
    for (const auto &c : cases)
        EXPECT_EQ(allowsCompanionRoute(c.status, QString::fromLatin1(c.location)), c.allowed)
            << c.location;
}

// Either of the two optional texts is enough to recognise a companion notification. A name that
// merely starts with the word is not, as companionx shows.
TEST(CompanionAvailability, HidesCompanionNotificationsWhileTheServiceIsOff)
{
    const auto text = [](const char *s) { return std::optional<QString>(QString::fromLatin1(s)); };
    const std::optional<QString> none;
    const CompanionSwitches historyOnly{false, true, false};
    const CompanionSwitches off{false, false, false};
    // The first switch alone is enough to keep companion_points visible.
    const CompanionSwitches on{true, false, false};

    EXPECT_TRUE(isCompanionNotification(text("companion_order"), none));
    EXPECT_TRUE(isCompanionNotification(none, text("companion.booking.paid")));
    EXPECT_FALSE(isCompanionNotification(none, none));
    EXPECT_FALSE(isCompanionNotification(text("friend_request"), text("companionx")));

    // A missing switch state hides nothing here, so companion_order stays visible, whereas a known
    // state with everything off hides it below.
    EXPECT_FALSE(isHiddenCompanionNotification(text("companion_order"), none, std::nullopt));
    EXPECT_FALSE(isHiddenCompanionNotification(text("post_like"), none, off));
    EXPECT_FALSE(isHiddenCompanionNotification(text("companion_points"), none, on));
    EXPECT_TRUE(isHiddenCompanionNotification(text("companion_order"), none, off));
    // Order notices stay under historyOnly, matching the orders that can still be read, while
    // companion_points and companion.x are hidden.
    EXPECT_FALSE(isHiddenCompanionNotification(text("companion_order"), none, historyOnly));
    EXPECT_TRUE(isHiddenCompanionNotification(text("companion_points"), none, historyOnly));
    EXPECT_TRUE(isHiddenCompanionNotification(none, text("companion.x"), historyOnly));
}

TEST(ThirdPartyAuth, ThisPlatformOffersNoOutsideSignIn)
{
    const auto caps = ThirdPartyAuthCapabilities::forThisPlatform();
    EXPECT_FALSE(caps.supports(QStringLiteral("apple")));
    EXPECT_FALSE(caps.hasAny());
    EXPECT_FALSE(caps.canManageAccountBinding(QStringLiteral("weixin")));

    // A name without a provider behind it, such as "other", has to give a plain false too.
    for (const char *p : {"apple", "weixin", "douyin", "other"})
        EXPECT_FALSE(thirdPartyAuthConfig().isConfigured(QString::fromLatin1(p))) << p;
    // The braces fill the fields in declaration order, so reordering the struct changes what these
    // checks mean. This hand-made value shows that isConfigured can also answer yes.
    ThirdPartyAuthConfig configured{
        QStringLiteral("wx1"), {}, QStringLiteral(" "), QStringLiteral("svc")};
    EXPECT_TRUE(configured.isConfigured(QStringLiteral("weixin")));
    EXPECT_FALSE(configured.isConfigured(QStringLiteral("douyin")));
    EXPECT_FALSE(configured.isConfigured(QStringLiteral("apple")));
}
