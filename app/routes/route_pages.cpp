/*
 * Builds the widget for one route at a time: a factory takes the shared page context and the
 * matched route's state, and returns a newly allocated page with no parent passed, so the caller
 * has to take ownership. Input comes from path parameters, query parameters or a typed extra
 * object, and is turned into constructor arguments here. Absent or malformed input falls back to a
 * default, such as id 0, empty text, no value or the sign-in page, instead of failing. The
 * factories keep no state between calls, and those that use the container dereference it
 * unchecked, so it must be set before they run.
 */
#include "route_pages.h"

#include "app/api/auth/auth_route_args.h"
#include "app/config/third_party_auth_capabilities.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/about/about_page.h"
#include "app/pages/account_security/account_security_page.h"
#include "app/pages/activity/activity_content_page.h"
#include "app/pages/activity/activity_detail_page.h"
#include "app/pages/announcement/announcement_detail_page.h"
#include "app/pages/appearance/membership_editor_page.h"
#include "app/pages/auth/find_password_page.h"
#include "app/pages/auth/login_page.h"
#include "app/pages/auth/password_setup_page.h"
#include "app/pages/auth/provider_phone_binding_page.h"
#include "app/pages/auth/register_page.h"
#include "app/pages/auth/reset_password_page.h"
#include "app/pages/bookmark_group/bookmark_group_detail_page.h"
#include "app/pages/bookmark_group/bookmark_group_management_page.h"
#include "app/pages/bookmark_group/bookmark_groups_page.h"
#include "app/pages/chat_group/chat_group_detail_page.h"
#include "app/pages/chat_group/create_chat_group_page.h"
#include "app/pages/chat_group/group_qr_scan_page.h"
#include "app/pages/chat_group/groups_tab_page.h"
#include "app/pages/chat_group/invite_chat_group_friends_page.h"
#include "app/pages/chat_group_invitations/chat_group_invitations_page.h"
#include "app/pages/chat_group_settings/chat_group_settings_page.h"
#include "app/pages/community/community_detail_page.h"
#include "app/pages/community_report_tasks/community_report_task_detail_page.h"
#include "app/pages/community_report_tasks/community_report_tasks_page.h"
#include "app/pages/companion/benefits/companion_benefits_page.h"
#include "app/pages/companion/benefits/companion_recipients_page.h"
#include "app/pages/companion/benefits/companion_withdrawal_page.h"
#include "app/pages/companion/booking/companion_booking_detail_page.h"
#include "app/pages/companion/bookings/companion_bookings_page.h"
#include "app/pages/companion/calendar/companion_calendar_page.h"
#include "app/pages/companion/catalog/companion_catalog_page.h"
#include "app/pages/companion/change/companion_change_detail_page.h"
#include "app/pages/companion/delegates/companion_delegates_page.h"
#include "app/pages/companion/demand/companion_direct_demand_page.h"
#include "app/pages/companion/history/companion_history_detail_page.h"
#include "app/pages/companion/history/companion_history_page.h"
#include "app/pages/companion/messages/companion_messages_page.h"
#include "app/pages/companion/provider/companion_claim_progress_page.h"
#include "app/pages/companion/provider/companion_provider_page.h"
#include "app/pages/companion/provider/companion_request_page.h"
#include "app/pages/companion/records/companion_record_detail_page.h"
#include "app/pages/companion/replacements/companion_replacement_detail_page.h"
#include "app/pages/companion/replacements/companion_replacements_page.h"
#include "app/pages/companion/reserve/companion_reserve_page.h"
#include "app/pages/conversation/conversation_page.h"
#include "app/pages/conversation_settings/c2c_chat_settings_page.h"
#include "app/pages/creator/creator_detail_page.h"
#include "app/pages/creator/creator_homepage_rules.h"
#include "app/pages/creator_application/creator_access_gate.h"
#include "app/pages/creator_application/creator_application_page.h"
#include "app/pages/creator_content/creator_content_management_page.h"
#include "app/pages/creator_homepage_edit/creator_homepage_page.h"
#include "app/pages/creator_homepage_edit/creator_homepage_settings_page.h"
#include "app/pages/creator_managers/creator_managers_page.h"
#include "app/pages/creator_settings/creator_settings_page.h"
#include "app/pages/discover/discover_page.h"
#include "app/pages/friend/add_friend_page.h"
#include "app/pages/friend/contact_friends_page.h"
#include "app/pages/friend/new_friends_page.h"
#include "app/pages/group_notice/group_notice_page.h"
#include "app/pages/hall_of_fame/hall_of_fame_page.h"
#include "app/pages/home/home_page.h"
#include "app/pages/home_filter_sort/home_filter_sort_page.h"
#include "app/pages/intro/intro_guide_page.h"
#include "app/pages/legal/legal_document_page.h"
#include "app/pages/messages/messages_page.h"
#include "app/pages/mine/help_feedback_page.h"
#include "app/pages/mine/mine_page.h"
#include "app/pages/mine/mine_settings_page.h"
#include "app/pages/mine_collection/mine_collection_page.h"
#include "app/pages/moderation/content_disposition_page.h"
#include "app/pages/my_reports/my_reports_page.h"
#include "app/pages/my_reports/report_result_page.h"
#include "app/pages/notification/notification_center_page.h"
#include "app/pages/notification/official_announcements_page.h"
#include "app/pages/notification_settings/notification_settings_help_page.h"
#include "app/pages/notification_settings/notification_settings_page.h"
#include "app/pages/onboarding/complete_profile_page.h"
#include "app/pages/onboarding/select_interests_page.h"
#include "app/pages/post_detail/post_detail_page.h"
#include "app/pages/profile_edit/edit_profile_page.h"
#include "app/pages/public_profile/public_user_profile_page.h"
#include "app/pages/publish_post/publish_post_page.h"
#include "app/pages/search/search_page.h"
#include "app/pages/search/search_results_page.h"
#include "app/pages/share_link/share_deep_link_page.h"
#include "app/pages/treasure_creators/treasure_creators_page.h"
#include "framework/state/provider_container.h"

namespace orvat::RoutePages {

namespace {

// Shared by the two legal document factories, so both pick the version to show in the same way. A
// caller that navigates with a LegalDocumentReadScope as the route's extra object chooses the
// scope; without one the latest document is read.
LegalDocumentReadScope readScopeOf(const RouteState &state)
{
    // The pointer is null when the route carries no extra of this type, as when the location is
    // opened without one, hence the test before it is dereferenced.
    const auto *scope = state.extraAs<LegalDocumentReadScope>();
    return scope ? *scope : LegalDocumentReadScope::latest;
}

} // namespace

// Signed out and onboarding.

QWidget *introGuide(const RoutePageContext &, const RouteState &)
{
    return new IntroGuidePage;
}

// Also called directly by providerPhoneBinding and passwordSetup when their arguments are missing,
// so it has to keep working for a route state that belongs to another path. It can do so because
// it ignores the state.
QWidget *login(const RoutePageContext &context, const RouteState &)
{
    return new LoginPage(*context.container);
}

QWidget *registration(const RoutePageContext &context, const RouteState &)
{
    return new RegisterPage(*context.container);
}

QWidget *findPassword(const RoutePageContext &context, const RouteState &)
{
    return new FindPasswordPage(*context.container);
}

// Needs two things at once: a third-party sign-in capability and the binding arguments handed over
// by the caller. If either is missing, the login page is built in place of this one; that is a
// swap of the widget, not a navigation, so nothing here changes the location.
QWidget *providerPhoneBinding(const RoutePageContext &context, const RouteState &state)
{
    // No outside sign-in is offered here, so nothing can need binding.
    const auto capabilities = context.container->read(thirdPartyAuthCapabilitiesProvider);
    const auto *args = state.extraAs<ProviderPhoneBindingArgs>();
    // This guard must stay ahead of the constructor call below, which dereferences args.
    if (!capabilities.hasAny() || !args)
        return login(context, state);
    return new ProviderPhoneBindingPage(*context.container, *args);
}

// The arguments travel as the route's extra object and not in the location, so opening the bare
// path cannot supply them. In that case the user gets the login page and can start the flow again.
QWidget *passwordSetup(const RoutePageContext &context, const RouteState &state)
{
    const auto *args = state.extraAs<PasswordSetupArgs>();
    if (!args)
        return login(context, state);
    return new PasswordSetupPage(*context.container, *args);
}

QWidget *resetPassword(const RoutePageContext &context, const RouteState &)
{
    return new ResetPasswordPage(*context.container);
}

QWidget *onboardingProfile(const RoutePageContext &context, const RouteState &)
{
    return new CompleteProfilePage(*context.container);
}

QWidget *onboardingInterests(const RoutePageContext &context, const RouteState &)
{
    return new SelectInterestsPage(*context.container);
}

// This and privacyAgreement build the same page class and differ in the document type alone; the
// read scope is worked out by the same helper.
QWidget *userPolicy(const RoutePageContext &, const RouteState &state)
{
    return new LegalDocumentPage(LegalDocumentType::userPolicy, readScopeOf(state));
}

QWidget *privacyAgreement(const RoutePageContext &, const RouteState &state)
{
    return new LegalDocumentPage(LegalDocumentType::privacyAgreement, readScopeOf(state));
}

// The primary tabs and their children.

QWidget *home(const RoutePageContext &context, const RouteState &)
{
    return new HomePage(*context.container);
}

// A plain empty widget, not a page class: it shows nothing of its own and reads nothing from the
// route. What identifies it is its object name, so code that finds or styles the widget by name
// depends on that exact string.
QWidget *homeActivity(const RoutePageContext &, const RouteState &)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("legacy-activity-detail"));
    return page;
}

QWidget *discover(const RoutePageContext &context, const RouteState &)
{
    return new DiscoverPage(*context.container);
}

QWidget *groups(const RoutePageContext &context, const RouteState &)
{
    return new GroupsPage(*context.container);
}

QWidget *messages(const RoutePageContext &context, const RouteState &)
{
    return new MessagesPage(*context.container);
}

QWidget *mine(const RoutePageContext &, const RouteState &)
{
    return new MinePage;
}

QWidget *mineSettings(const RoutePageContext &, const RouteState &)
{
    return new MineSettingsPage;
}

QWidget *mineEditProfile(const RoutePageContext &, const RouteState &)
{
    return new EditProfilePage;
}

QWidget *mineSecurity(const RoutePageContext &, const RouteState &)
{
    return new AccountSecurityPage;
}

// Built without a category, unlike the three factories that follow, which open the same page class
// on chat, interaction or system. A change to that class therefore affects four routes.
QWidget *mineNotifications(const RoutePageContext &, const RouteState &)
{
    return new NotificationSettingsPage;
}

QWidget *mineNotificationsChat(const RoutePageContext &, const RouteState &)
{
    return new NotificationSettingsPage(NotificationSettingsCategory::chat);
}

QWidget *mineNotificationsInteraction(const RoutePageContext &, const RouteState &)
{
    return new NotificationSettingsPage(NotificationSettingsCategory::interaction);
}

QWidget *mineNotificationsSystem(const RoutePageContext &, const RouteState &)
{
    return new NotificationSettingsPage(NotificationSettingsCategory::system);
}

QWidget *mineNotificationsHelp(const RoutePageContext &, const RouteState &)
{
    return new NotificationSettingsHelpPage;
}

QWidget *mineCreatorApplication(const RoutePageContext &, const RouteState &)
{
    return new CreatorApplicationPage;
}

// The gate receives a function that builds the page, not the page itself. The homepage editor is
// therefore not constructed by this factory; it comes into being when the gate calls the function.
// Passing a ready-made page would run its constructor before the gate had any say. The lambda
// captures nothing, so it stays valid however long the gate keeps it.
QWidget *mineCreatorHomepage(const RoutePageContext &, const RouteState &)
{
    return new CreatorAccessGate([] { return new CreatorHomepagePage; });
}

// Uses the same deferred construction as mineCreatorHomepage, for the settings page.
QWidget *mineCreatorHomepageSettings(const RoutePageContext &, const RouteState &)
{
    return new CreatorAccessGate([] { return new CreatorHomepageSettingsPage; });
}

QWidget *mineCreatorSettings(const RoutePageContext &context, const RouteState &)
{
    return new CreatorSettingsPage(*context.container);
}

// `creator_id` as integer text; anything else stands for the user's own communities.
std::optional<qint64> managedCreatorIdFromRoute(const RouteState &state)
{
    bool ok = false;
    // A missing parameter becomes empty text, which fails to parse just as letters or a number too
    // large for 64 bits do, so one flag covers those cases.
    const qint64 id =
        state.queryParameter(QStringLiteral("creator_id")).value_or(QString()).toLongLong(&ok);
    // The sign is checked as well as the parse: "42" gives 42, while "0", "-3" and "abc" give no
    // value. Callers rely on a present value being a positive id, because absence has its own
    // meaning here and is not an error.
    return ok && id > 0 ? std::optional<qint64>(id) : std::nullopt;
}

// Shares its page class with mineCreatorComments; the kind passed last decides between posts and
// comments. The creator name is handed on as an optional, so the page can tell a missing name from
// an empty one. Both factories read the same two query parameters, so a link to one works for the
// other with just the path changed.
QWidget *mineCreatorContentManagement(const RoutePageContext &context, const RouteState &state)
{
    return new CreatorContentManagementPage(*context.container, managedCreatorIdFromRoute(state),
                                            state.queryParameter(QStringLiteral("creator_name")),
                                            ManagedContentKind::post);
}

QWidget *mineCreatorComments(const RoutePageContext &context, const RouteState &state)
{
    return new CreatorContentManagementPage(*context.container, managedCreatorIdFromRoute(state),
                                            state.queryParameter(QStringLiteral("creator_name")),
                                            ManagedContentKind::comment);
}

// Opens the same page class as mineCreatorManagers; the two routes differ solely in the flag, true
// here and false there. Keep the two values opposite, or both routes would show the same thing.
QWidget *mineCommunityManagement(const RoutePageContext &context, const RouteState &)
{
    return new CreatorManagersPage(*context.container, true);
}

QWidget *mineCreatorManagers(const RoutePageContext &context, const RouteState &)
{
    return new CreatorManagersPage(*context.container, false);
}

QWidget *mineHelp(const RoutePageContext &context, const RouteState &)
{
    return new HelpFeedbackPage(*context.container);
}

// The mine collection routes share one page builder. What sets them apart is the configuration
// looked up from a collection kind, so a new list of this sort needs a kind and its configuration,
// not another page class.
QWidget *minePosts(const RoutePageContext &context, const RouteState &)
{
    return makeMineCollectionPage(*context.container,
                                  mineCollectionConfig(MineCollectionKind::posts));
}

QWidget *mineComments(const RoutePageContext &context, const RouteState &)
{
    return makeMineCollectionPage(*context.container,
                                  mineCollectionConfig(MineCollectionKind::placeholder));
}

QWidget *mineFollowedCreators(const RoutePageContext &context, const RouteState &)
{
    return makeMineCollectionPage(*context.container,
                                  mineCollectionConfig(MineCollectionKind::followedCreators));
}

QWidget *mineGroups(const RoutePageContext &context, const RouteState &)
{
    return makeMineCollectionPage(*context.container,
                                  mineCollectionConfig(MineCollectionKind::chatGroups));
}

QWidget *mineCircles(const RoutePageContext &context, const RouteState &)
{
    return makeMineCollectionPage(*context.container,
                                  mineCollectionConfig(MineCollectionKind::communities));
}

QWidget *mineFavorites(const RoutePageContext &context, const RouteState &)
{
    return makeMineCollectionPage(*context.container,
                                  mineCollectionConfig(MineCollectionKind::bookmarks));
}

QWidget *mineAbout(const RoutePageContext &, const RouteState &)
{
    return new AboutPage;
}

// Appearance, collections and reports of the mine area.

QWidget *membershipAppearance(const RoutePageContext &context, const RouteState &)
{
    return new MembershipEditorPage(AppearanceEditorKind::appearance, *context.container);
}

QWidget *membershipThemes(const RoutePageContext &context, const RouteState &)
{
    return new MembershipEditorPage(AppearanceEditorKind::theme, *context.container);
}

QWidget *bookmarkGroups(const RoutePageContext &context, const RouteState &)
{
    return new BookmarkGroupsPage(*context.container);
}

QWidget *bookmarkGroupManagement(const RoutePageContext &context, const RouteState &)
{
    return new BookmarkGroupManagementPage(*context.container);
}

// The group id is kept as text and not parsed, so the page receives exactly what the path held, or
// an empty string if the parameter is absent.
QWidget *bookmarkGroupDetail(const RoutePageContext &context, const RouteState &state)
{
    return new BookmarkGroupDetailPage(
        *context.container, state.pathParameter(QStringLiteral("group_id")).value_or(QString()));
}

QWidget *myReports(const RoutePageContext &context, const RouteState &)
{
    return new MyReportsPage(*context.container);
}

QWidget *reportResult(const RoutePageContext &context, const RouteState &state)
{
    // Anything but a decimal id asks for report 0, which the service refuses.
    bool ok = false;
    // Parsing sets ok to false for missing text, letters and values beyond 64 bits. "12" yields 12
    // and "12a" yields 0. The sign is not examined here, so "-5" reaches the page as -5.
    const qint64 id =
        state.pathParameter(QStringLiteral("report_id")).value_or(QString()).toLongLong(&ok);
    return new ReportResultPage(*context.container, ok ? id : 0);
}

QWidget *contentDisposition(const RoutePageContext &context, const RouteState &state)
{
    // Anything but a decimal id asks for case 0, which the service refuses.
    bool ok = false;
    // Parsed by the same rule as the report id in reportResult: "7" asks for case 7, while "x" or
    // a missing parameter asks for case 0.
    const qint64 id =
        state.pathParameter(QStringLiteral("case_id")).value_or(QString()).toLongLong(&ok);
    return new ContentDispositionPage(*context.container, ok ? id : 0);
}

// The companion area.

QWidget *recordPage(const RoutePageContext &context, const RouteState &state,
                    CompanionRecordKind kind)
{
    // Common body of the payment, refund and dispute factories, which add just the kind. The
    // braces fill the page's arguments by position: kind, booking id, record id. The two ids are
    // both strings, so swapping them would still compile and would ask for the wrong record. With
    // its third parameter this function does not fit RoutePageFactory and cannot go into the route
    // table itself.
    return new CompanionRecordDetailPage(
        *context.container,
        {kind, state.pathParameter(QStringLiteral("booking_id")).value_or(QString()),
         state.pathParameter(QStringLiteral("record_id")).value_or(QString())});
}

QWidget *companionPaymentDetail(const RoutePageContext &context, const RouteState &state)
{
    return recordPage(context, state, CompanionRecordKind::Payment);
}

QWidget *companionRefundDetail(const RoutePageContext &context, const RouteState &state)
{
    return recordPage(context, state, CompanionRecordKind::Refund);
}

QWidget *companionDisputeDetail(const RoutePageContext &context, const RouteState &state)
{
    return recordPage(context, state, CompanionRecordKind::Dispute);
}

// A change is identified by two path parameters, booking first and change second. Both are plain
// strings, so the compiler cannot catch a swap.
QWidget *companionChangeDetail(const RoutePageContext &context, const RouteState &state)
{
    return new CompanionChangeDetailPage(
        *context.container, state.pathParameter(QStringLiteral("booking_id")).value_or(QString()),
        state.pathParameter(QStringLiteral("change_id")).value_or(QString()));
}

QWidget *companionHistoryDetail(const RoutePageContext &context, const RouteState &state)
{
    return new CompanionHistoryDetailPage(
        *context.container,
        state.pathParameter(QStringLiteral("assignment_id")).value_or(QString()));
}

QWidget *companionReplacementDetail(const RoutePageContext &context, const RouteState &state)
{
    return new CompanionReplacementDetailPage(
        *context.container,
        state.pathParameter(QStringLiteral("replacement_id")).value_or(QString()));
}

QWidget *companionHistory(const RoutePageContext &context, const RouteState &)
{
    return new CompanionHistoryPage(*context.container);
}

// The booking id comes from the query here, not the path, because the list can be opened without
// one. Absence reaches the page as an empty string.
QWidget *companionReplacements(const RoutePageContext &context, const RouteState &state)
{
    return new CompanionReplacementsPage(
        *context.container, state.queryParameter(QStringLiteral("booking_id")).value_or(QString()));
}

// The requote id stays an optional on its way to the page, so a catalog opened without it remains
// distinguishable from one opened with an empty id. companionReplacements, by contrast, folds its
// missing id into empty text.
QWidget *companionCatalog(const RoutePageContext &context, const RouteState &state)
{
    return new CompanionCatalogPage(*context.container,
                                    state.queryParameter(QStringLiteral("requote_booking_id")));
}

// Picks between two page classes from one query parameter. The comparison is exact:
// "legacy_rule=true" takes the first branch, whereas "1", "TRUE" or no parameter at all takes the
// second. Of the booking parameters, the first branch passes on the requote id alone; booking_id
// is read just for the direct demand page.
QWidget *companionNewDemand(const RoutePageContext &context, const RouteState &state)
{
    // "legacy_rule=true" opens the older buyer-priced form of the reserve page.
    if (state.queryParameter(QStringLiteral("legacy_rule")) == QStringLiteral("true"))
        return new CompanionReservePage(
            *context.container, {QString(), true, std::nullopt,
                                 state.queryParameter(QStringLiteral("requote_booking_id"))});
    // Both ids are strings, and the order matters: the booking first, then the booking to be
    // quoted again. Either may be empty when its parameter is absent.
    return new CompanionDirectDemandPage(
        *context.container, state.queryParameter(QStringLiteral("booking_id")).value_or(QString()),
        state.queryParameter(QStringLiteral("requote_booking_id")).value_or(QString()));
}

// Fills a CompanionReserveRoute field by field. The product id comes from the path; the booking
// reference comes from one of two query parameters that are never both passed on.
QWidget *companionReserve(const RoutePageContext &context, const RouteState &state)
{
    CompanionReserveRoute route;
    route.productId = state.pathParameter(QStringLiteral("product_id")).value_or(QString());
    route.requoteBookingId = state.queryParameter(QStringLiteral("requote_booking_id"));
    // A requote takes precedence over a plain booking reference. With requote_booking_id=7 and
    // booking_id=9, the route carries the requote id "7" and booking_id is not read. The test is
    // for presence, not content, so the assignment to requoteBookingId has to come first.
    if (!route.requoteBookingId)
        route.bookingId = state.queryParameter(QStringLiteral("booking_id"));
    // The route is moved because it is not used again after this call.
    return new CompanionReservePage(*context.container, std::move(route));
}

// Scope and status group go through as unvalidated text, empty when absent. They are adjacent
// string arguments, so their order has to match the page's constructor.
QWidget *companionBookings(const RoutePageContext &context, const RouteState &state)
{
    return new CompanionBookingsPage(
        *context.container, state.queryParameter(QStringLiteral("scope")).value_or(QString()),
        state.queryParameter(QStringLiteral("status_group")).value_or(QString()));
}

QWidget *companionBooking(const RoutePageContext &context, const RouteState &state)
{
    return new CompanionBookingDetailPage(
        *context.container, state.pathParameter(QStringLiteral("booking_id")).value_or(QString()));
}

QWidget *companionMessages(const RoutePageContext &, const RouteState &state)
{
    return new CompanionMessagesPage(
        state.pathParameter(QStringLiteral("booking_id")).value_or(QString()));
}

QWidget *companionRequest(const RoutePageContext &context, const RouteState &state)
{
    return new CompanionRequestPage(
        *context.container, state.pathParameter(QStringLiteral("request_id")).value_or(QString()));
}

QWidget *companionClaimProgress(const RoutePageContext &context, const RouteState &state)
{
    return new CompanionClaimProgressPage(
        *context.container, state.pathParameter(QStringLiteral("booking_id")).value_or(QString()));
}

QWidget *companionProvider(const RoutePageContext &context, const RouteState &)
{
    return new CompanionProviderPage(*context.container);
}

QWidget *companionCalendar(const RoutePageContext &context, const RouteState &)
{
    return new CompanionCalendarPage(*context.container);
}

// The "mall" default applies when the tab parameter is absent. A value that is present is passed
// on unchanged, even if it names no known tab, so handling unknown names is left to the page.
QWidget *companionBenefits(const RoutePageContext &context, const RouteState &state)
{
    return new CompanionBenefitsPage(
        *context.container,
        state.queryParameter(QStringLiteral("tab")).value_or(QStringLiteral("mall")));
}

// Exactly "pick=1" turns the flag on; a missing parameter or another value such as "true" leaves
// it off.
QWidget *companionRecipients(const RoutePageContext &, const RouteState &state)
{
    return new CompanionRecipientsPage(state.queryParameter(QStringLiteral("pick")) ==
                                       QStringLiteral("1"));
}

QWidget *companionWithdrawal(const RoutePageContext &, const RouteState &)
{
    return new CompanionWithdrawalPage;
}

QWidget *companionDelegates(const RoutePageContext &, const RouteState &)
{
    return new CompanionDelegatesPage;
}

// Content, people, groups and messages.

QWidget *shareDeepLink(const RoutePageContext &context, const RouteState &state)
{
    return new ShareDeepLinkPage(
        *context.container, state.pathParameter(QStringLiteral("share_token")).value_or(QString()));
}

// The tab is examined first: "tab=announcements" opens the announcements page and any
// notification_id in the same location is ignored. Other tab values, or none, lead to the
// notification center.
QWidget *notificationCenter(const RoutePageContext &context, const RouteState &state)
{
    if (state.queryParameter(QStringLiteral("tab")) == QStringLiteral("announcements"))
        return new OfficialAnnouncementsPage(*context.container);
    // Anything but a positive decimal id opens the list alone.
    std::optional<qint64> initial;
    // Surrounding spaces are trimmed before the parse, so " 42 " selects notification 42. Empty
    // text, letters, 0 and negative numbers leave the optional unset.
    bool number = false;
    const qint64 id = state.queryParameter(QStringLiteral("notification_id"))
                          .value_or(QString())
                          .trimmed()
                          .toLongLong(&number);
    if (number && id > 0)
        initial = id;
    return new NotificationCenterPage(*context.container, initial);
}

// An id that does not parse is replaced by 0, so the page is still built and receives a definite
// number in every case.
QWidget *announcementDetail(const RoutePageContext &context, const RouteState &state)
{
    bool ok = false;
    const qint64 id =
        state.pathParameter(QStringLiteral("announcement_id")).value_or(QString()).toLongLong(&ok);
    return new AnnouncementDetailPage(*context.container, ok ? id : 0);
}

QWidget *activityContent(const RoutePageContext &, const RouteState &)
{
    return new ActivityContentPage;
}

// The two ids have different fallbacks. The creator is required, so a bad path value becomes 0;
// the chat user is optional, so it can be left out altogether.
QWidget *creatorDetail(const RoutePageContext &context, const RouteState &state)
{
    bool ok = false;
    const qint64 id =
        state.pathParameter(QStringLiteral("creator_id")).value_or(QString()).toLongLong(&ok);
    // "chat_user_id" is read leniently: absent or not a number means none.
    return new CreatorDetailPage(
        *context.container, ok ? id : 0,
        creatorChatUserIdFromRoute(state.queryParameter(QStringLiteral("chat_user_id"))));
}

QWidget *publicUserProfile(const RoutePageContext &context, const RouteState &state)
{
    // Anything but a decimal id asks for user 0, which the service refuses.
    bool ok = false;
    const qint64 id =
        state.pathParameter(QStringLiteral("user_id")).value_or(QString()).toLongLong(&ok);
    // An absent parameter compares unequal to the text, so the flag is true for exactly
    // "from=chat" and false otherwise.
    const bool fromChat = state.queryParameter(QStringLiteral("from")) == QStringLiteral("chat");
    return new PublicUserProfilePage(*context.container, ok ? id : 0, fromChat);
}

// Reads the post from the path and, optionally, a comment from the query. A bad post id becomes 0,
// while a bad comment id becomes no value, so a damaged comment reference still opens the post.
QWidget *postDetail(const RoutePageContext &context, const RouteState &state)
{
    bool ok = false;
    const qint64 id =
        state.pathParameter(QStringLiteral("post_id")).value_or(QString()).toLongLong(&ok);
    // "comment_id" is read leniently: absent or not a number means none.
    bool commentOk = false;
    // The comment id has its own success flag, which keeps its result apart from that of the post
    // id. For post "15" with comment_id=abc the page gets 15 and no comment; with comment_id=8 it
    // gets 15 and 8.
    const qint64 commentId = state.queryParameter(QStringLiteral("comment_id"))
                                 .value_or(QString())
                                 .trimmed()
                                 .toLongLong(&commentOk);
    return new PostDetailPage(*context.container, ok ? id : 0,
                              commentOk ? std::optional<qint64>(commentId) : std::nullopt);
}

// The whole route state is handed to PublishPostArgs::fromRoute, so the reading of this route's
// parameters is defined there and not here.
QWidget *publishPost(const RoutePageContext &context, const RouteState &state)
{
    return new PublishPostPage(*context.container, PublishPostArgs::fromRoute(state));
}

QWidget *activityDetail(const RoutePageContext &context, const RouteState &state)
{
    bool ok = false;
    const qint64 id =
        state.pathParameter(QStringLiteral("activity_id")).value_or(QString()).toLongLong(&ok);
    return new ActivityDetailPage(*context.container, ok ? id : 0);
}

QWidget *communityReportTasks(const RoutePageContext &context, const RouteState &state)
{
    bool ok = false;
    const qint64 communityId =
        state.pathParameter(QStringLiteral("community_id")).value_or(QString()).toLongLong(&ok);
    return new CommunityReportTasksPage(*context.container, ok ? communityId : 0);
}

// The community and case ids are parsed separately, each with its own flag, so one bad value does
// not discard the other: community "8" with case "x" passes 8 and 0. Both arguments are integers,
// and the community must come first.
QWidget *communityReportTaskDetail(const RoutePageContext &context, const RouteState &state)
{
    bool communityOk = false;
    const qint64 communityId = state.pathParameter(QStringLiteral("community_id"))
                                   .value_or(QString())
                                   .toLongLong(&communityOk);
    bool caseOk = false;
    const qint64 caseId =
        state.pathParameter(QStringLiteral("case_id")).value_or(QString()).toLongLong(&caseOk);
    return new CommunityReportTaskDetailPage(*context.container, communityOk ? communityId : 0,
                                             caseOk ? caseId : 0);
}

QWidget *communityDetail(const RoutePageContext &context, const RouteState &state)
{
    bool ok = false;
    const qint64 id =
        state.pathParameter(QStringLiteral("community_id")).value_or(QString()).toLongLong(&ok);
    return new CommunityDetailPage(*context.container, ok ? id : 0);
}

QWidget *search(const RoutePageContext &context, const RouteState &)
{
    return new SearchPage(*context.container);
}

// The keyword is passed on untrimmed, and empty when absent. The scope is converted from its text
// form to a SearchScope, with "all" standing in for a missing parameter.
QWidget *searchResults(const RoutePageContext &context, const RouteState &state)
{
    const QString keyword = state.queryParameter(QStringLiteral("keyword")).value_or(QString());
    const SearchScope scope = searchScopeFromApiValue(
        state.queryParameter(QStringLiteral("scope")).value_or(QStringLiteral("all")));
    return new SearchResultsPage(*context.container, keyword, scope);
}

QWidget *treasureCreators(const RoutePageContext &context, const RouteState &)
{
    return new TreasureCreatorsPage(*context.container);
}

QWidget *createChatGroup(const RoutePageContext &context, const RouteState &)
{
    return new CreateChatGroupPage(*context.container);
}

// The page takes the app lifecycle object and not the container, so it is read from the container
// here, at the time the page is built.
QWidget *groupQrScan(const RoutePageContext &context, const RouteState &)
{
    return new GroupQrScanPage(context.container->read(appLifecycleProvider));
}

// The tab parameter chooses the page class as well as the tab. "incoming" and "outgoing" open the
// invitations page with index 0 and 1; anything else, including no tab, opens the group notice
// page. The inner test can treat "not incoming" as outgoing because the outer condition has
// already excluded other values.
QWidget *chatGroupInvitations(const RoutePageContext &context, const RouteState &state)
{
    const auto tab = state.queryParameter(QStringLiteral("tab"));
    if (tab == QStringLiteral("incoming") || tab == QStringLiteral("outgoing"))
        return new ChatGroupInvitationsPage(*context.container,
                                            tab == QStringLiteral("incoming") ? 0 : 1);
    return new GroupNoticePage(*context.container);
}

// The group id is trimmed before it is parsed, as in inviteChatGroupFriends, so " 31 " opens group
// 31. Text that is not a number gives 0.
QWidget *chatGroupSettings(const RoutePageContext &context, const RouteState &state)
{
    bool ok = false;
    const qint64 id = state.pathParameter(QStringLiteral("chat_group_id"))
                          .value_or(QString())
                          .trimmed()
                          .toLongLong(&ok);
    return new ChatGroupSettingsPage(*context.container, ok ? id : 0);
}

QWidget *chatGroupDetail(const RoutePageContext &context, const RouteState &state)
{
    bool ok = false;
    const qint64 id =
        state.pathParameter(QStringLiteral("chat_group_id")).value_or(QString()).toLongLong(&ok);
    return new ChatGroupDetailPage(*context.container, ok ? id : 0);
}

QWidget *inviteChatGroupFriends(const RoutePageContext &context, const RouteState &state)
{
    bool ok = false;
    const qint64 groupId = state.pathParameter(QStringLiteral("chat_group_id"))
                               .value_or(QString())
                               .trimmed()
                               .toLongLong(&ok);
    return new InviteChatGroupFriendsPage(*context.container, ok ? groupId : 0);
}

// The kind and id are passed on as text together with the full location, and
// ConversationPageArgs::fromRoute interprets them. The receipt is an extra object for a group that
// has just been created; other ways of opening a conversation do without it.
QWidget *conversation(const RoutePageContext &context, const RouteState &state)
{
    // The receipt is optional, so null is an ordinary case here. When present it is copied into an
    // optional below, which frees the page arguments from the lifetime of the route state.
    const auto *receipt = state.extraAs<CreatedGroupConversationReceipt>();
    return new ConversationPage(
        *context.container,
        ConversationPageArgs::fromRoute(
            state.pathParameter(QStringLiteral("conversation_kind")).value_or(QString()),
            state.pathParameter(QStringLiteral("conversation_id")).value_or(QString()), state.uri,
            receipt ? std::optional(*receipt) : std::nullopt));
}

// Collects the settings page's arguments from the path and query. The two ids are trimmed, while
// the title and avatar address are passed on as given, since they are not used as keys here.
QWidget *c2cChatSettings(const RoutePageContext &context, const RouteState &state)
{
    C2cChatSettingsArgs args;
    args.conversationId =
        state.pathParameter(QStringLiteral("conversation_id")).value_or(QString()).trimmed();
    const QString friendUserId =
        state.queryParameter(QStringLiteral("friend_user_id")).value_or(QString()).trimmed();
    bool ok = false;
    const qint64 id = friendUserId.toLongLong(&ok);
    // Zero stands for an unknown friend, so values that are not positive are folded into it: "17"
    // gives 17, while "-2", "abc" and a missing parameter give 0.
    args.friendUserId = ok && id > 0 ? id : 0;
    args.title = state.queryParameter(QStringLiteral("title")).value_or(QString());
    args.avatarUrl = state.queryParameter(QStringLiteral("avatar_url")).value_or(QString());
    return new C2cChatSettingsPage(*context.container, std::move(args));
}

// Just "tab=outgoing" selects the outgoing direction; a missing or unknown tab shows incoming
// requests.
QWidget *newFriends(const RoutePageContext &context, const RouteState &state)
{
    const bool outgoing = state.queryParameter(QStringLiteral("tab")) == QStringLiteral("outgoing");
    return new NewFriendsPage(*context.container, outgoing ? FriendRequestDirection::outgoing
                                                           : FriendRequestDirection::incoming);
}

// The keyword lets a link open the page with a search term supplied; without one the page receives
// an empty string.
QWidget *addFriend(const RoutePageContext &context, const RouteState &state)
{
    return new AddFriendPage(*context.container,
                             state.queryParameter(QStringLiteral("keyword")).value_or(QString()));
}

QWidget *contactFriends(const RoutePageContext &context, const RouteState &)
{
    return new ContactFriendsPage(*context.container);
}

QWidget *hallOfFame(const RoutePageContext &context, const RouteState &state)
{
    // The category as it comes: the page treats absent, blank and "recommend" alike.
    return new HallOfFamePage(*context.container, state.queryParameter(QStringLiteral("category")));
}

QWidget *homeFilterSort(const RoutePageContext &context, const RouteState &state)
{
    // The current selection arrives as the route's extra object, not in the query. It is copied
    // into an optional, and its absence tells the page that no selection was handed over.
    const auto *selection = state.extraAs<HomeCreatorFilterSelection>();
    return new HomeFilterSortPage(*context.container,
                                  selection ? std::optional(*selection) : std::nullopt);
}

// Opens the same page as mineHelp under another route, with no argument to tell the two apart, so
// a change to that page shows in both places.
QWidget *groupChatFeedback(const RoutePageContext &context, const RouteState &)
{
    return new HelpFeedbackPage(*context.container);
}

} // namespace orvat::RoutePages
