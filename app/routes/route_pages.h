/*
 * Declares the functions that build a page's widget, all with one signature so that their
 * addresses fit a single function pointer type. A factory works from two inputs: a context holding
 * the provider container, and the route state it is asked to show. makeAppRouter in router_ref.cpp
 * fills that context once and hands it to appRouteTable along with the rest of the route context.
 * Because the signatures are identical, the compiler cannot notice a route wired to the wrong
 * factory, so the names have to be matched by hand.
 */
#pragma once

#include "framework/routing/route_state.h"

// Declaring the class is enough while only pointers to it appear here; code that creates a widget
// or calls a method on one needs the full Qt header. It stays outside orvat because Qt's class is
// in the global namespace.
class QWidget;

namespace orvat {

// Has to be declared inside orvat: the same line outside the namespace would name a different,
// unrelated type.
class ProviderContainer;

// What a route's page is built from besides its route state.
struct RoutePageContext
{
    // Borrowed, not owned: makeAppRouter stores the address of its Ref's container here, so the
    // container must outlive every page that uses it. A context built without setting this field
    // carries null. A factory gets the context as const, but that only fixes the pointer; the
    // container behind it can still be changed.
    ProviderContainer *container = nullptr;
};

// One factory per page of the route table. A feature that lands replaces its
// factory's body with its page; until then the page is a placeholder with the
// page's title.
namespace RoutePages {

using Factory = QWidget *(*)(const RoutePageContext &, const RouteState &);

// Signed out and onboarding.
QWidget *introGuide(const RoutePageContext &context, const RouteState &state);
// The two parameters are fixed for every factory. A third one, even with a default value, changes
// the function's type, and it would no longer convert to Factory. Further input has to travel
// through RoutePageContext or RouteState.
QWidget *login(const RoutePageContext &context, const RouteState &state);
// The shorter word "register" is reserved in C++ and cannot name a function.
QWidget *registration(const RoutePageContext &context, const RouteState &state);
QWidget *findPassword(const RoutePageContext &context, const RouteState &state);
QWidget *providerPhoneBinding(const RoutePageContext &context, const RouteState &state);
QWidget *passwordSetup(const RoutePageContext &context, const RouteState &state);
// Separate from findPassword and passwordSetup above; swapping any of the three in the table still
// compiles.
QWidget *resetPassword(const RoutePageContext &context, const RouteState &state);
QWidget *onboardingProfile(const RoutePageContext &context, const RouteState &state);
QWidget *onboardingInterests(const RoutePageContext &context, const RouteState &state);
QWidget *userPolicy(const RoutePageContext &context, const RouteState &state);
QWidget *privacyAgreement(const RoutePageContext &context, const RouteState &state);

// The primary tabs and their children.
QWidget *home(const RoutePageContext &context, const RouteState &state);
// Not to be mixed up with activityContent and activityDetail further down, which have the same
// type.
QWidget *homeActivity(const RoutePageContext &context, const RouteState &state);
QWidget *discover(const RoutePageContext &context, const RouteState &state);
QWidget *groups(const RoutePageContext &context, const RouteState &state);
QWidget *messages(const RoutePageContext &context, const RouteState &state);
QWidget *mine(const RoutePageContext &context, const RouteState &state);
QWidget *mineSettings(const RoutePageContext &context, const RouteState &state);
QWidget *mineEditProfile(const RoutePageContext &context, const RouteState &state);
QWidget *mineSecurity(const RoutePageContext &context, const RouteState &state);
QWidget *mineNotifications(const RoutePageContext &context, const RouteState &state);
// A Factory is a plain function pointer, so a lambda that captures a value does not convert to it.
// If several of these notification pages come to share code, each still needs its own function,
// which can call a common helper with its own argument.
QWidget *mineNotificationsChat(const RoutePageContext &context, const RouteState &state);
QWidget *mineNotificationsInteraction(const RoutePageContext &context, const RouteState &state);
QWidget *mineNotificationsSystem(const RoutePageContext &context, const RouteState &state);
QWidget *mineNotificationsHelp(const RoutePageContext &context, const RouteState &state);
QWidget *mineCreatorApplication(const RoutePageContext &context, const RouteState &state);
QWidget *mineCreatorHomepage(const RoutePageContext &context, const RouteState &state);
// Three names differ by one word here: mineCreatorHomepage, mineCreatorHomepageSettings and
// mineCreatorSettings are distinct factories.
QWidget *mineCreatorHomepageSettings(const RoutePageContext &context, const RouteState &state);
QWidget *mineCreatorSettings(const RoutePageContext &context, const RouteState &state);
QWidget *mineCreatorContentManagement(const RoutePageContext &context, const RouteState &state);
QWidget *mineCreatorComments(const RoutePageContext &context, const RouteState &state);
QWidget *mineCommunityManagement(const RoutePageContext &context, const RouteState &state);
QWidget *mineCreatorManagers(const RoutePageContext &context, const RouteState &state);
QWidget *mineHelp(const RoutePageContext &context, const RouteState &state);
QWidget *minePosts(const RoutePageContext &context, const RouteState &state);
QWidget *mineComments(const RoutePageContext &context, const RouteState &state);
QWidget *mineFollowedCreators(const RoutePageContext &context, const RouteState &state);
// A different factory from groups above, which has no prefix.
QWidget *mineGroups(const RoutePageContext &context, const RouteState &state);
QWidget *mineCircles(const RoutePageContext &context, const RouteState &state);
QWidget *mineFavorites(const RoutePageContext &context, const RouteState &state);
QWidget *mineAbout(const RoutePageContext &context, const RouteState &state);

// Appearance, collections and reports of the mine area.
QWidget *membershipAppearance(const RoutePageContext &context, const RouteState &state);
QWidget *membershipThemes(const RoutePageContext &context, const RouteState &state);
QWidget *bookmarkGroups(const RoutePageContext &context, const RouteState &state);
QWidget *bookmarkGroupManagement(const RoutePageContext &context, const RouteState &state);
QWidget *bookmarkGroupDetail(const RoutePageContext &context, const RouteState &state);
QWidget *myReports(const RoutePageContext &context, const RouteState &state);
QWidget *reportResult(const RoutePageContext &context, const RouteState &state);
QWidget *contentDisposition(const RoutePageContext &context, const RouteState &state);

// The companion area.
QWidget *companionPaymentDetail(const RoutePageContext &context, const RouteState &state);
// The check of companion status happens in the redirect in router_ref.cpp, not in these
// signatures: a factory receives no status or verdict as a parameter.
QWidget *companionRefundDetail(const RoutePageContext &context, const RouteState &state);
QWidget *companionDisputeDetail(const RoutePageContext &context, const RouteState &state);
QWidget *companionChangeDetail(const RoutePageContext &context, const RouteState &state);
QWidget *companionHistoryDetail(const RoutePageContext &context, const RouteState &state);
QWidget *companionReplacementDetail(const RoutePageContext &context, const RouteState &state);
QWidget *companionHistory(const RoutePageContext &context, const RouteState &state);
// The plural and the Detail form are separate factories, here as for companionHistory and
// companionHistoryDetail.
QWidget *companionReplacements(const RoutePageContext &context, const RouteState &state);
QWidget *companionCatalog(const RoutePageContext &context, const RouteState &state);
QWidget *companionNewDemand(const RoutePageContext &context, const RouteState &state);
QWidget *companionReserve(const RoutePageContext &context, const RouteState &state);
QWidget *companionBookings(const RoutePageContext &context, const RouteState &state);
// One letter apart from companionBookings on the line above, and of the same type, so a slip
// between the two builds without a warning.
QWidget *companionBooking(const RoutePageContext &context, const RouteState &state);
QWidget *companionMessages(const RoutePageContext &context, const RouteState &state);
QWidget *companionRequest(const RoutePageContext &context, const RouteState &state);
QWidget *companionClaimProgress(const RoutePageContext &context, const RouteState &state);
QWidget *companionProvider(const RoutePageContext &context, const RouteState &state);
QWidget *companionCalendar(const RoutePageContext &context, const RouteState &state);
QWidget *companionBenefits(const RoutePageContext &context, const RouteState &state);
QWidget *companionRecipients(const RoutePageContext &context, const RouteState &state);
QWidget *companionWithdrawal(const RoutePageContext &context, const RouteState &state);
QWidget *companionDelegates(const RoutePageContext &context, const RouteState &state);

// Content, people, groups and messages.
QWidget *shareDeepLink(const RoutePageContext &context, const RouteState &state);
QWidget *notificationCenter(const RoutePageContext &context, const RouteState &state);
QWidget *announcementDetail(const RoutePageContext &context, const RouteState &state);
QWidget *activityContent(const RoutePageContext &context, const RouteState &state);
QWidget *creatorDetail(const RoutePageContext &context, const RouteState &state);
QWidget *publicUserProfile(const RoutePageContext &context, const RouteState &state);
// The state arrives by reference, and the signature does not promise that it outlives the call. A
// page that needs it later, for example in a signal handler, should keep its own copy.
QWidget *postDetail(const RoutePageContext &context, const RouteState &state);
QWidget *publishPost(const RoutePageContext &context, const RouteState &state);
QWidget *activityDetail(const RoutePageContext &context, const RouteState &state);
QWidget *communityReportTasks(const RoutePageContext &context, const RouteState &state);
QWidget *communityReportTaskDetail(const RoutePageContext &context, const RouteState &state);
QWidget *communityDetail(const RoutePageContext &context, const RouteState &state);
QWidget *search(const RoutePageContext &context, const RouteState &state);
// Short names such as search, home or login are kept from clashing with other functions by the
// RoutePages namespace, so definitions must be placed in it as well.
QWidget *searchResults(const RoutePageContext &context, const RouteState &state);
QWidget *treasureCreators(const RoutePageContext &context, const RouteState &state);
QWidget *createChatGroup(const RoutePageContext &context, const RouteState &state);
QWidget *groupQrScan(const RoutePageContext &context, const RouteState &state);
QWidget *chatGroupInvitations(const RoutePageContext &context, const RouteState &state);
QWidget *chatGroupSettings(const RoutePageContext &context, const RouteState &state);
QWidget *chatGroupDetail(const RoutePageContext &context, const RouteState &state);
QWidget *inviteChatGroupFriends(const RoutePageContext &context, const RouteState &state);
QWidget *conversation(const RoutePageContext &context, const RouteState &state);
QWidget *c2cChatSettings(const RoutePageContext &context, const RouteState &state);
QWidget *newFriends(const RoutePageContext &context, const RouteState &state);
QWidget *addFriend(const RoutePageContext &context, const RouteState &state);
QWidget *contactFriends(const RoutePageContext &context, const RouteState &state);
QWidget *hallOfFame(const RoutePageContext &context, const RouteState &state);
QWidget *homeFilterSort(const RoutePageContext &context, const RouteState &state);
// A factory declared here without a body is reported only by the linker, once something uses it.
QWidget *groupChatFeedback(const RoutePageContext &context, const RouteState &state);

} // namespace RoutePages

} // namespace orvat
