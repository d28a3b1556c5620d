#include "app_route_table.h"

#include "app/components/shell/primary_branch_page_view.h"
#include "app/pages/shell/main_shell.h"

namespace orvat {

namespace {

PageBuilder page(const AppRouteContext &context, RoutePages::Factory factory)
{
    return
        [pages = context.pages, factory](const RouteState &state) { return factory(pages, state); };
}

Route route(const AppRouteContext &context, const char *path, const char *name,
            RoutePages::Factory factory, std::vector<Route> children = {},
            PageNavigator navigator = PageNavigator::Nearest)
{
    Route r;
    r.path = QString::fromUtf8(path);
    r.name = QString::fromUtf8(name);
    r.builder = page(context, factory);
    r.routes = std::move(children);
    r.navigator = navigator;
    return r;
}

ShellRoute mainShell(const AppRouteContext &c)
{
    using namespace RoutePages;
    ShellRoute shell;
    shell.branches = {
        {{route(c, "/home", "home", home,
                {route(c, "activity", "legacy-activity-detail", homeActivity)})}},
        {{route(c, "/discover", "discover", discover)}},
        {{route(c, "/groups", "groups", groups)}},
        {{route(c, "/messages", "messages", messages)}},
        {{route(
            c, "/mine", "mine", mine,
            {
                route(c, "settings", "mine-settings", mineSettings),
                route(c, "edit-profile", "mine-edit-profile", mineEditProfile),
                route(c, "security", "mine-security", mineSecurity),
                route(c, "notifications", "mine-notifications", mineNotifications,
                      {
                          route(c, "chat", "", mineNotificationsChat),
                          route(c, "interaction", "", mineNotificationsInteraction),
                          route(c, "system", "", mineNotificationsSystem),
                          route(c, "help", "", mineNotificationsHelp),
                      }),
                route(c, "creator-application", "mine-creator-application", mineCreatorApplication),
                route(c, "creator-homepage", "mine-creator-homepage", mineCreatorHomepage),
                route(c, "creator-homepage-settings", "mine-creator-homepage-settings",
                      mineCreatorHomepageSettings, {}, PageNavigator::Root),
                route(c, "creator-settings", "mine-creator-settings", mineCreatorSettings),
                route(c, "creator-content-management", "mine-creator-content-management",
                      mineCreatorContentManagement),
                route(c, "creator-comments", "mine-creator-comments", mineCreatorComments),
                route(c, "community-management", "mine-community-management",
                      mineCommunityManagement),
                route(c, "creator-managers", "mine-creator-managers", mineCreatorManagers),
                route(c, "help", "mine-help", mineHelp, {}, PageNavigator::Root),
                route(c, "posts", "mine-posts", minePosts),
                route(c, "comments", "mine-comments", mineComments),
                route(c, "followed-creators", "mine-followed-creators", mineFollowedCreators),
                route(c, "groups", "mine-groups", mineGroups),
                route(c, "circles", "mine-circles", mineCircles),
                route(c, "favorites", "mine-favorites", mineFavorites),
                route(c, "about", "mine-about", mineAbout),
            })}},
    };
    MainShell::Services services{c.lifecycle, c.clock};
    shell.builder = [services](StatefulShell *handle, QWidget *container) -> QWidget * {
        return new MainShell(handle, container, services);
    };
    shell.containerBuilder = primaryBranchNavigatorContainer;
    return shell;
}

} // namespace

std::vector<RouteEntry> appRouteTable(AppRouteContext c)
{
    using namespace RoutePages;
    std::vector<RouteEntry> table{
        route(c, "/membership/appearance", "", membershipAppearance),
        route(c, "/membership/themes", "", membershipThemes),
        route(c, "/mine/bookmark-groups", "", bookmarkGroups),
        route(c, "/mine/bookmark-groups/manage", "", bookmarkGroupManagement),
        route(c, "/mine/bookmark-groups/:group_id", "", bookmarkGroupDetail),
        route(c, "/companion/bookings/:booking_id/payments/:record_id", "", companionPaymentDetail),
        route(c, "/companion/bookings/:booking_id/refunds/:record_id", "", companionRefundDetail),
        route(c, "/companion/bookings/:booking_id/disputes/:record_id", "", companionDisputeDetail),
        route(c, "/companion/bookings/:booking_id/changes/:change_id", "", companionChangeDetail),
        route(c, "/companion/provider/history/:assignment_id", "", companionHistoryDetail),
        route(c, "/companion/replacements/:replacement_id", "", companionReplacementDetail),
        route(c, "/companion/provider/history", "", companionHistory),
        route(c, "/companion/replacements", "", companionReplacements),
        route(c, "/companion", "", companionCatalog),
        route(c, "/companion/demands/new", "", companionNewDemand),
        route(c, "/companion/products/:product_id/reserve", "", companionReserve),
        route(c, "/companion/bookings", "", companionBookings),
        route(c, "/companion/bookings/:booking_id", "", companionBooking),
        route(c, "/companion/bookings/:booking_id/messages", "", companionMessages),
        route(c, "/companion/requests/:request_id", "", companionRequest),
        route(c, "/companion/bookings/:booking_id/claim-progress", "", companionClaimProgress),
        route(c, "/companion/provider", "", companionProvider),
        route(c, "/companion/provider/calendar", "", companionCalendar),
        route(c, "/companion/benefits", "", companionBenefits),
        route(c, "/companion/benefits/recipients", "", companionRecipients),
        route(c, "/companion/benefits/withdrawal", "", companionWithdrawal),
        route(c, "/companion/delegates", "", companionDelegates),
        route(c, "/s/:share_token", "share-deep-link", shareDeepLink),
        route(c, "/intro", "intro-guide", introGuide),
        route(c, "/login", "login", login),
        route(c, "/register", "register", registration),
        route(c, "/find-password", "find-password", findPassword),
        route(c, "/provider-phone-binding", "provider-phone-binding", providerPhoneBinding),
        route(c, "/password-setup", "password-setup", passwordSetup),
        route(c, "/reset-password", "reset-password", resetPassword),
        route(c, "/legal/user-policy", "user-policy", userPolicy),
        route(c, "/legal/privacy-agreement", "privacy-agreement", privacyAgreement),
        route(c, "/notifications", "notification-center", notificationCenter),
        route(c, "/onboarding/profile", "onboarding-profile", onboardingProfile),
        route(c, "/onboarding/interests", "onboarding-interests", onboardingInterests),
        route(c, "/announcements/:announcement_id", "announcement-detail", announcementDetail),
        route(c, "/activity-content", "activity-content", activityContent),
        route(c, "/creators/:creator_id", "creator-detail", creatorDetail),
        route(c, "/users/:user_id/profile", "public-user-profile", publicUserProfile),
        route(c, "/posts/:post_id", "post-detail", postDetail),
        route(c, "/publish", "publish-post", publishPost),
        route(c, "/activities/:activity_id", "activity-detail", activityDetail),
        route(c, "/mine/reports", "", myReports),
        route(c, "/mine/reports/:report_id", "", reportResult),
        route(c, "/mine/content-dispositions/:case_id", "", contentDisposition),
        route(c, "/communities/:community_id/report-tasks", "", communityReportTasks),
        route(c, "/communities/:community_id/report-tasks/:case_id", "", communityReportTaskDetail),
        route(c, "/communities/:community_id", "community-detail", communityDetail),
        route(c, "/search", "search", search),
        route(c, "/search/results", "search-results", searchResults),
        route(c, "/treasure-creators", "treasure-creators", treasureCreators),
        route(c, "/chat-groups/create", "create-chat-group", createChatGroup),
        route(c, "/messages/scan", "group-qr-scan", groupQrScan),
        route(c, "/chat-group-invitations", "chat-group-invitations", chatGroupInvitations),
        route(c, "/chat-groups/:chat_group_id/settings", "chat-group-settings", chatGroupSettings),
        route(c, "/chat-groups/:chat_group_id", "chat-group-detail", chatGroupDetail),
        route(c, "/chat-groups/:chat_group_id/invite-friends", "invite-chat-group-friends",
              inviteChatGroupFriends),
        route(c, "/conversations/:conversation_kind/:conversation_id", "conversation",
              conversation),
        route(c, "/c2c-conversations/:conversation_id/settings", "c2c-chat-settings",
              c2cChatSettings),
        route(c, "/friends/requests", "new-friends", newFriends),
        route(c, "/friends/add", "add-friend", addFriend),
        route(c, "/friends/contacts", "friend-contacts", contactFriends),
        route(c, "/home/hall-of-fame", "hall-of-fame", hallOfFame),
        route(c, "/home/filter-sort", "home-filter-sort", homeFilterSort),
        route(c, "/group-chat/feedback", "group-chat-feedback", groupChatFeedback),
    };
    table.emplace_back(mainShell(c));
    return table;
}

} // namespace orvat
