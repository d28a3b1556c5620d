/*
 * Keeps two ordered lists of pages, each entry a path, a name, a factory and a navigator, and
 * turns them into the router's entries. appRouteTable makes one flat route of each stack page,
 * then a single shell route whose branches come from nesting the shell pages by path prefix. The
 * factories run later, when a route's builder is called with the current state; they take path,
 * query and extra values from it and pass them to a new page. Order matters in both lists: it
 * decides matching in the first, nesting and branches in the second.
 */
#include "app_route_table.h"

#include "app/api/auth/auth_route_args.h"
#include "app/components/shell/primary_branch_page_view.h"
#include "app/config/third_party_auth_capabilities.h"
#include "app/constants/routes/app_route_patterns.h"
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
#include "app/pages/shell/main_shell.h"
#include "app/pages/treasure_creators/treasure_creators_page.h"
#include "framework/state/provider_container.h"

#include <optional>
#include <vector>

namespace orvat {

namespace {

// One page of the table.
struct AppPage
{
    // The full path or pattern, for shell pages too; nestedRoute cuts it down to a relative one
    // where a page becomes a child.
    QString path;
    // Empty for a page that has no route name. It points to a string literal, so it needs no
    // owner.
    const char *name;
    RoutePageFactory build;
    // An entry that leaves this out gets Nearest; only "mine-help" and
    // "mine-creator-homepage-settings" ask for Root.
    PageNavigator navigator = PageNavigator::Nearest;
};

// Factory for pages that need nothing from the route or the container. The page is made without a
// parent, so the receiver has to take ownership of it.
template <typename Page> QWidget *plainPage(const RoutePageContext &, const RouteState &)
{
    return new Page;
}

// Factory for pages that need only the provider container. The context must carry one, as it is
// dereferenced without a test.
template <typename Page> QWidget *containerPage(const RoutePageContext &context, const RouteState &)
{
    return new Page(*context.container);
}

// A missing parameter reads as an empty string, so a page that gets its id this way cannot tell
// absent from empty.
QString pathText(const RouteState &state, const char *name)
{
    return state.pathParameter(QString::fromLatin1(name)).value_or(QString());
}

// Use this where an absent value and an empty one mean the same to the page; where the difference
// counts, use query instead.
QString queryText(const RouteState &state, const char *name)
{
    return state.queryParameter(QString::fromLatin1(name)).value_or(QString());
}

// Keeps "absent" apart from any text. Comparing the result with a string is false when the
// parameter is missing, so the factories below can test for one exact value without checking
// presence first.
std::optional<QString> query(const RouteState &state, const char *name)
{
    return state.queryParameter(QString::fromLatin1(name));
}

// A decimal id of the path; anything else asks for 0, which the service refuses.
qint64 pathId(const RouteState &state, const char *name)
{
    // The whole text has to be a number that fits 64 bits: "12" gives 12, while "12x", an empty
    // text or a number too large gives 0. A minus sign parses, so the result can be negative.
    bool ok = false;
    const qint64 id = pathText(state, name).toLongLong(&ok);
    return ok ? id : 0;
}

// The same, around surrounding blanks.
qint64 trimmedPathId(const RouteState &state, const char *name)
{
    bool ok = false;
    const qint64 id = pathText(state, name).trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

LegalDocumentReadScope readScopeOf(const RouteState &state)
{
    // The scope travels as the navigation's extra object, not in the address. A navigation without
    // one yields null here and so reads the latest document.
    const auto *scope = state.extraAs<LegalDocumentReadScope>();
    return scope ? *scope : LegalDocumentReadScope::latest;
}

// `creator_id` as integer text; anything else stands for the user's own communities.
std::optional<qint64> managedCreatorIdFromRoute(const RouteState &state)
{
    // "42" gives 42; "0", "-3", "abc" and a missing parameter all give no id. The sign is tested
    // apart from the parse, because "-3" is a valid number to toLongLong.
    bool ok = false;
    const qint64 id = queryText(state, "creator_id").toLongLong(&ok);
    return ok && id > 0 ? std::optional<qint64>(id) : std::nullopt;
}

// Payments, refunds and disputes share one page class and differ only in the kind. Both ids stay
// text, so no numeric check happens here.
QWidget *companionRecordPage(const RoutePageContext &context, const RouteState &state,
                             CompanionRecordKind kind)
{
    return new CompanionRecordDetailPage(
        *context.container, {kind, pathText(state, "booking_id"), pathText(state, "record_id")});
}

// The kind is a template argument so that each instance is an ordinary function with the factory's
// signature, ready to stand in the table without a lambda.
template <MineCollectionKind kind>
QWidget *mineCollection(const RoutePageContext &context, const RouteState &)
{
    return makeMineCollectionPage(*context.container, mineCollectionConfig(kind));
}

// Opens the settings page on one category. The main notification entry uses plainPage instead and
// so gets the page's default constructor.
template <NotificationSettingsCategory category>
QWidget *notificationSettings(const RoutePageContext &, const RouteState &)
{
    return new NotificationSettingsPage(category);
}

// Posts and comments share this page. The creator's name stays optional, so the page can tell a
// missing name from an empty one, and an unusable id arrives as no id.
template <ManagedContentKind kind>
QWidget *creatorContentManagement(const RoutePageContext &context, const RouteState &state)
{
    return new CreatorContentManagementPage(*context.container, managedCreatorIdFromRoute(state),
                                            query(state, "creator_name"), kind);
}

// The five primary tabs, each with the pages under it, in branch order.
std::vector<AppPage> shellPages()
{
    // A page has to follow its parent directly or after other pages of the same subtree.
    // nestedRoute stops at the first path outside the prefix, so a child placed later would start
    // a branch of its own in mainShell and shift the branches after it.
    return {
        {AppRoutes::home, "home", containerPage<HomePage>},
        {AppRoutes::homeActivity, "legacy-activity-detail",
         [](const RoutePageContext &, const RouteState &) -> QWidget * {
             // An empty widget fills this path; the object name is all that tells it apart from
             // any other plain widget.
             auto *page = new QWidget;
             page->setObjectName(QStringLiteral("legacy-activity-detail"));
             return page;
         }},
        {AppRoutes::discover, "discover", containerPage<DiscoverPage>},
        {AppRoutes::groups, "groups", containerPage<GroupsPage>},
        {AppRoutes::messages, "messages", containerPage<MessagesPage>},
        {AppRoutes::mine, "mine", plainPage<MinePage>},
        {AppRoutes::mineSettings, "mine-settings", plainPage<MineSettingsPage>},
        {AppRoutes::mineEditProfile, "mine-edit-profile", plainPage<EditProfilePage>},
        {AppRoutes::mineSecurity, "mine-security", plainPage<AccountSecurityPage>},
        {AppRoutes::mineNotifications, "mine-notifications", plainPage<NotificationSettingsPage>},
        {AppRoutes::mineNotificationsChat, "",
         notificationSettings<NotificationSettingsCategory::chat>},
        {AppRoutes::mineNotificationsInteraction, "",
         notificationSettings<NotificationSettingsCategory::interaction>},
        {AppRoutes::mineNotificationsSystem, "",
         notificationSettings<NotificationSettingsCategory::system>},
        {AppRoutes::mineNotificationsHelp, "", plainPage<NotificationSettingsHelpPage>},
        {AppRoutes::mineCreatorApplication, "mine-creator-application",
         plainPage<CreatorApplicationPage>},
        {AppRoutes::mineCreatorHomepage, "mine-creator-homepage",
         [](const RoutePageContext &, const RouteState &) -> QWidget * {
             // The gate receives a function rather than a finished page, so the homepage is not
             // constructed at this point; building it is left to the gate.
             return new CreatorAccessGate([] { return new CreatorHomepagePage; });
         }},
        {AppRoutes::mineCreatorHomepageSettings, "mine-creator-homepage-settings",
         [](const RoutePageContext &, const RouteState &) -> QWidget * {
             // Behind the same gate as the homepage, again as a function. Unlike the homepage
             // entry, this one names the Root navigator.
             return new CreatorAccessGate([] { return new CreatorHomepageSettingsPage; });
         },
         PageNavigator::Root},
        {AppRoutes::mineCreatorSettings, "mine-creator-settings",
         containerPage<CreatorSettingsPage>},
        {AppRoutes::mineCreatorContentManagement, "mine-creator-content-management",
         creatorContentManagement<ManagedContentKind::post>},
        {AppRoutes::mineCreatorComments, "mine-creator-comments",
         creatorContentManagement<ManagedContentKind::comment>},
        {AppRoutes::mineCommunityManagement, "mine-community-management",
         [](const RoutePageContext &context, const RouteState &) -> QWidget * {
             // Community management and creator managers are one page class; the flag is true here
             // and false for the other entry, so a change to the page touches both paths.
             return new CreatorManagersPage(*context.container, true);
         }},
        {AppRoutes::mineCreatorManagers, "mine-creator-managers",
         [](const RoutePageContext &context, const RouteState &) -> QWidget * {
             return new CreatorManagersPage(*context.container, false);
         }},
        {AppRoutes::mineHelp, "mine-help", containerPage<HelpFeedbackPage>, PageNavigator::Root},
        {AppRoutes::minePosts, "mine-posts", mineCollection<MineCollectionKind::posts>},
        {AppRoutes::mineComments, "mine-comments", mineCollection<MineCollectionKind::placeholder>},
        {AppRoutes::mineFollowedCreators, "mine-followed-creators",
         mineCollection<MineCollectionKind::followedCreators>},
        {AppRoutes::mineGroups, "mine-groups", mineCollection<MineCollectionKind::chatGroups>},
        {AppRoutes::mineCircles, "mine-circles", mineCollection<MineCollectionKind::communities>},
        {AppRoutes::mineFavorites, "mine-favorites", mineCollection<MineCollectionKind::bookmarks>},
        {AppRoutes::mineAbout, "mine-about", plainPage<AboutPage>},
    };
}

// The pages pushed over the shell, in the order the router tries them.
std::vector<AppPage> stackPages()
{
    namespace P = AppRoutePatterns;
    using C = const RoutePageContext &;
    using S = const RouteState &;
    // Where a pattern's parameter could take the text of a fixed path, the fixed path has to come
    // first. That is why bookmarkGroupsManage stands before the bookmarkGroup pattern: tried
    // later, its last part could be read as a "group_id".
    return {
        {AppRoutes::membershipAppearance, "",
         [](C context, S) -> QWidget * {
             // The editor kind is the only difference between this entry and the themes entry
             // below.
             return new MembershipEditorPage(AppearanceEditorKind::appearance, *context.container);
         }},
        {AppRoutes::membershipThemes, "",
         [](C context, S) -> QWidget * {
             return new MembershipEditorPage(AppearanceEditorKind::theme, *context.container);
         }},
        {AppRoutes::bookmarkGroups, "", containerPage<BookmarkGroupsPage>},
        {AppRoutes::bookmarkGroupsManage, "", containerPage<BookmarkGroupManagementPage>},
        {P::bookmarkGroup, "",
         [](C context, S state) -> QWidget * {
             return new BookmarkGroupDetailPage(*context.container, pathText(state, "group_id"));
         }},
        {P::companionPaymentDetail, "",
         [](C context, S state) {
             // companionRecordPage already returns a QWidget pointer, so this lambda and the next
             // two can leave their return type to deduction.
             return companionRecordPage(context, state, CompanionRecordKind::Payment);
         }},
        {P::companionRefundDetail, "",
         [](C context, S state) {
             return companionRecordPage(context, state, CompanionRecordKind::Refund);
         }},
        {P::companionDisputeDetail, "",
         [](C context, S state) {
             return companionRecordPage(context, state, CompanionRecordKind::Dispute);
         }},
        {P::companionChangeDetail, "",
         [](C context, S state) -> QWidget * {
             // A change is named by two ids, its booking and itself, both passed on as text.
             return new CompanionChangeDetailPage(*context.container, pathText(state, "booking_id"),
                                                  pathText(state, "change_id"));
         }},
        {P::companionHistoryDetail, "",
         [](C context, S state) -> QWidget * {
             return new CompanionHistoryDetailPage(*context.container,
                                                   pathText(state, "assignment_id"));
         }},
        {P::companionReplacementDetail, "",
         [](C context, S state) -> QWidget * {
             return new CompanionReplacementDetailPage(*context.container,
                                                       pathText(state, "replacement_id"));
         }},
        {AppRoutes::companionProviderHistory, "", containerPage<CompanionHistoryPage>},
        {AppRoutes::companionReplacements, "",
         [](C context, S state) -> QWidget * {
             // Without "booking_id" the page receives an empty string, not a missing value.
             return new CompanionReplacementsPage(*context.container,
                                                  queryText(state, "booking_id"));
         }},
        {AppRoutes::companion, "",
         [](C context, S state) -> QWidget * {
             // Passed as an optional, so the catalog can tell an ordinary visit from one that
             // carries a booking to requote.
             return new CompanionCatalogPage(*context.container,
                                             query(state, "requote_booking_id"));
         }},
        {AppRoutes::companionDemandsNew, "",
         [](C context, S state) -> QWidget * {
             // "legacy_rule=true" opens the older buyer-priced form of the reserve page.
             if (query(state, "legacy_rule") == QStringLiteral("true"))
                 return new CompanionReservePage(
                     *context.container,
                     {QString(), true, std::nullopt, query(state, "requote_booking_id")});
             // Any "legacy_rule" other than exactly "true", such as "1" or "TRUE", ends up here.
             // Both ids are plain text on this branch, so a missing one arrives empty, while the
             // branch above keeps the requote id optional.
             return new CompanionDirectDemandPage(*context.container,
                                                  queryText(state, "booking_id"),
                                                  queryText(state, "requote_booking_id"));
         }},
        {P::companionReserve, "",
         [](C context, S state) -> QWidget * {
             CompanionReserveRoute route;
             route.productId = pathText(state, "product_id");
             route.requoteBookingId = query(state, "requote_booking_id");
             // A requote id shuts out "booking_id": with "requote_booking_id=7&booking_id=3" the
             // route carries requote id 7 and no booking id. The second parameter is read only
             // when the first is absent, so the page does not get both from here.
             if (!route.requoteBookingId)
                 route.bookingId = query(state, "booking_id");
             return new CompanionReservePage(*context.container, std::move(route));
         }},
        {AppRoutes::companionBookings, "",
         [](C context, S state) -> QWidget * {
             // Both filters go on unchecked as text, empty when absent; what an unknown scope or
             // status group means is left to the page.
             return new CompanionBookingsPage(*context.container, queryText(state, "scope"),
                                              queryText(state, "status_group"));
         }},
        {P::companionBooking, "",
         [](C context, S state) -> QWidget * {
             return new CompanionBookingDetailPage(*context.container,
                                                   pathText(state, "booking_id"));
         }},
        {P::companionMessages, "",
         [](C, S state) -> QWidget * {
             // Needs no container, only the booking id.
             return new CompanionMessagesPage(pathText(state, "booking_id"));
         }},
        {P::companionRequest, "",
         [](C context, S state) -> QWidget * {
             return new CompanionRequestPage(*context.container, pathText(state, "request_id"));
         }},
        {P::companionClaimProgress, "",
         [](C context, S state) -> QWidget * {
             return new CompanionClaimProgressPage(*context.container,
                                                   pathText(state, "booking_id"));
         }},
        {AppRoutes::companionProvider, "", containerPage<CompanionProviderPage>},
        {AppRoutes::companionProviderCalendar, "", containerPage<CompanionCalendarPage>},
        {AppRoutes::companionBenefits, "",
         [](C context, S state) -> QWidget * {
             // The default replaces only a missing "tab"; an unknown value is passed on as it
             // stands.
             return new CompanionBenefitsPage(*context.container,
                                              query(state, "tab").value_or(QStringLiteral("mall")));
         }},
        {AppRoutes::companionRecipients, "",
         [](C, S state) -> QWidget * {
             // Pick mode needs exactly "1"; "true" or a missing parameter opens the page without
             // it.
             return new CompanionRecipientsPage(query(state, "pick") == QStringLiteral("1"));
         }},
        {AppRoutes::companionWithdrawal, "", plainPage<CompanionWithdrawalPage>},
        {AppRoutes::companionDelegates, "", plainPage<CompanionDelegatesPage>},
        {P::shareDeepLink, "share-deep-link",
         [](C context, S state) -> QWidget * {
             // This is the parameter that decideAppRedirect puts into the pending share store.
             // Once the intro guide is done, a signed-out visitor stays on the link, so the token
             // is both kept there and shown here.
             return new ShareDeepLinkPage(*context.container, pathText(state, "share_token"));
         }},
        {AppRoutes::intro, "intro-guide", plainPage<IntroGuidePage>},
        {AppRoutes::login, "login", containerPage<LoginPage>},
        {AppRoutes::registration, "register", containerPage<RegisterPage>},
        {AppRoutes::findPassword, "find-password", containerPage<FindPasswordPage>},
        {AppRoutes::providerPhoneBinding, "provider-phone-binding",
         [](C context, S state) -> QWidget * {
             // No outside sign-in is offered here, so nothing can need binding.
             const auto capabilities = context.container->read(thirdPartyAuthCapabilitiesProvider);
             // The arguments come only as the extra object, so a navigation by address alone has
             // none and leads to the login page.
             const auto *args = state.extraAs<ProviderPhoneBindingArgs>();
             if (!capabilities.hasAny() || !args)
                 return new LoginPage(*context.container);
             // Reached only when some outside sign-in is available and the arguments came along.
             // The two branches return different page classes, so the lambda has to state its
             // return type; deduction would fail.
             return new ProviderPhoneBindingPage(*context.container, *args);
         }},
        {AppRoutes::passwordSetup, "password-setup",
         [](C context, S state) -> QWidget * {
             // As with phone binding, the extra object is required. Without it the login page is
             // built at this path, with no redirect involved.
             const auto *args = state.extraAs<PasswordSetupArgs>();
             if (!args)
                 return new LoginPage(*context.container);
             return new PasswordSetupPage(*context.container, *args);
         }},
        {AppRoutes::resetPassword, "reset-password", containerPage<ResetPasswordPage>},
        {AppRoutes::userPolicy, "user-policy",
         [](C, S state) -> QWidget * {
             // Both legal pages go through one class, with the document type fixed here and the
             // read scope taken from the navigation.
             return new LegalDocumentPage(LegalDocumentType::userPolicy, readScopeOf(state));
         }},
        {AppRoutes::privacyAgreement, "privacy-agreement",
         [](C, S state) -> QWidget * {
             return new LegalDocumentPage(LegalDocumentType::privacyAgreement, readScopeOf(state));
         }},
        {AppRoutes::notifications, "notification-center",
         [](C context, S state) -> QWidget * {
             // The announcements tab is tested first, so a "notification_id" in the same address
             // is not read.
             if (query(state, "tab") == QStringLiteral("announcements"))
                 return new OfficialAnnouncementsPage(*context.container);
             // Anything but a positive decimal id opens the list alone.
             std::optional<qint64> initial;
             bool number = false;
             // The value becomes an initial notification only after both tests: "15" is kept,
             // while "0", "-2", "x" and a missing parameter leave the optional empty.
             const qint64 id = queryText(state, "notification_id").trimmed().toLongLong(&number);
             if (number && id > 0)
                 initial = id;
             return new NotificationCenterPage(*context.container, initial);
         }},
        {AppRoutes::onboardingProfile, "onboarding-profile", containerPage<CompleteProfilePage>},
        {AppRoutes::onboardingInterests, "onboarding-interests",
         containerPage<SelectInterestsPage>},
        {P::announcementDetail, "announcement-detail",
         [](C context, S state) -> QWidget * {
             // An unreadable id becomes 0 through pathId, so the page is still built, with 0 as
             // its id.
             return new AnnouncementDetailPage(*context.container,
                                               pathId(state, "announcement_id"));
         }},
        {AppRoutes::activityContent, "activity-content", plainPage<ActivityContentPage>},
        {P::creatorDetail, "creator-detail",
         [](C context, S state) -> QWidget * {
             // "chat_user_id" is read leniently: absent or not a number means none.
             return new CreatorDetailPage(*context.container, pathId(state, "creator_id"),
                                          creatorChatUserIdFromRoute(query(state, "chat_user_id")));
         }},
        {P::publicUserProfile, "public-user-profile",
         [](C context, S state) -> QWidget * {
             // Only the exact value "chat" counts; any other origin, or none, is treated as not
             // coming from a chat.
             const bool fromChat = query(state, "from") == QStringLiteral("chat");
             return new PublicUserProfilePage(*context.container, pathId(state, "user_id"),
                                              fromChat);
         }},
        {P::postDetail, "post-detail",
         [](C context, S state) -> QWidget * {
             // "comment_id" is read leniently: absent or not a number means none.
             bool commentOk = false;
             const qint64 commentId =
                 queryText(state, "comment_id").trimmed().toLongLong(&commentOk);
             // The two ids fail in different ways: an unreadable "post_id" becomes 0, while an
             // unreadable "comment_id" leaves the optional empty. A comment id that parses is
             // passed on without a test of its sign.
             return new PostDetailPage(*context.container, pathId(state, "post_id"),
                                       commentOk ? std::optional<qint64>(commentId) : std::nullopt);
         }},
        {AppRoutes::publish, "publish-post",
         [](C context, S state) -> QWidget * {
             // All the publish arguments are read in fromRoute, so a new parameter for this page
             // is added there and not in the table.
             return new PublishPostPage(*context.container, PublishPostArgs::fromRoute(state));
         }},
        {P::activityDetail, "activity-detail",
         [](C context, S state) -> QWidget * {
             return new ActivityDetailPage(*context.container, pathId(state, "activity_id"));
         }},
        {AppRoutes::mineReports, "", containerPage<MyReportsPage>},
        {P::mineReport, "",
         [](C context, S state) -> QWidget * {
             return new ReportResultPage(*context.container, pathId(state, "report_id"));
         }},
        {P::contentDisposition, "",
         [](C context, S state) -> QWidget * {
             return new ContentDispositionPage(*context.container, pathId(state, "case_id"));
         }},
        {P::communityReportTasks, "",
         [](C context, S state) -> QWidget * {
             return new CommunityReportTasksPage(*context.container, pathId(state, "community_id"));
         }},
        {P::communityReportTaskDetail, "",
         [](C context, S state) -> QWidget * {
             // Here a case is addressed inside its community. Each id is parsed separately, so one
             // can be 0 while the other is valid.
             return new CommunityReportTaskDetailPage(
                 *context.container, pathId(state, "community_id"), pathId(state, "case_id"));
         }},
        {P::communityDetail, "community-detail",
         [](C context, S state) -> QWidget * {
             return new CommunityDetailPage(*context.container, pathId(state, "community_id"));
         }},
        {AppRoutes::search, "search", containerPage<SearchPage>},
        {AppRoutes::searchResults, "search-results",
         [](C context, S state) -> QWidget * {
             // A missing scope is turned into "all" before the conversion; any other text, known
             // or not, is left to searchScopeFromApiValue.
             const SearchScope scope =
                 searchScopeFromApiValue(query(state, "scope").value_or(QStringLiteral("all")));
             return new SearchResultsPage(*context.container, queryText(state, "keyword"), scope);
         }},
        {AppRoutes::treasureCreators, "treasure-creators", containerPage<TreasureCreatorsPage>},
        {AppRoutes::createChatGroup, "create-chat-group", containerPage<CreateChatGroupPage>},
        {AppRoutes::groupQrScan, "group-qr-scan",
         [](C context, S) -> QWidget * {
             // The scan page receives the lifecycle object read from the container when the page
             // is built, not the container itself.
             return new GroupQrScanPage(context.container->read(appLifecycleProvider));
         }},
        {AppRoutes::chatGroupInvitations, "chat-group-invitations",
         [](C context, S state) -> QWidget * {
             // One path serves two pages, chosen by "tab". "incoming" opens the invitations at
             // index 0 and "outgoing" at index 1.
             const auto tab = query(state, "tab");
             if (tab == QStringLiteral("incoming") || tab == QStringLiteral("outgoing"))
                 return new ChatGroupInvitationsPage(*context.container,
                                                     tab == QStringLiteral("incoming") ? 0 : 1);
             // A missing or unknown tab shows the group notices, so a link meant for the
             // invitations has to name one of the two tabs.
             return new GroupNoticePage(*context.container);
         }},
        {P::chatGroupSettings, "chat-group-settings",
         [](C context, S state) -> QWidget * {
             // Uses the trimming variant, as the invite page does, while the chat group's detail
             // page uses pathId.
             return new ChatGroupSettingsPage(*context.container,
                                              trimmedPathId(state, "chat_group_id"));
         }},
        {P::chatGroupDetail, "chat-group-detail",
         [](C context, S state) -> QWidget * {
             return new ChatGroupDetailPage(*context.container, pathId(state, "chat_group_id"));
         }},
        {P::inviteChatGroupFriends, "invite-chat-group-friends",
         [](C context, S state) -> QWidget * {
             return new InviteChatGroupFriendsPage(*context.container,
                                                   trimmedPathId(state, "chat_group_id"));
         }},
        {P::conversation, "conversation",
         [](C context, S state) -> QWidget * {
             // A navigation may bring a receipt as its extra object; otherwise the pointer is
             // null. The optional made from it holds a copy, so the page arguments do not point
             // into the route state.
             const auto *receipt = state.extraAs<CreatedGroupConversationReceipt>();
             return new ConversationPage(
                 *context.container,
                 ConversationPageArgs::fromRoute(pathText(state, "conversation_kind"),
                                                 pathText(state, "conversation_id"), state.uri,
                                                 receipt ? std::optional(*receipt) : std::nullopt));
         }},
        {P::c2cChatSettings, "c2c-chat-settings",
         [](C context, S state) -> QWidget * {
             C2cChatSettingsArgs args;
             // The conversation id stays text and is only trimmed; the friend's id below is the
             // one that has to be a number.
             args.conversationId = pathText(state, "conversation_id").trimmed();
             bool ok = false;
             const qint64 id = queryText(state, "friend_user_id").trimmed().toLongLong(&ok);
             // 0 stands for no usable friend id: "12" gives 12, while "-4", "abc" and a missing
             // parameter give 0.
             args.friendUserId = ok && id > 0 ? id : 0;
             args.title = queryText(state, "title");
             args.avatarUrl = queryText(state, "avatar_url");
             return new C2cChatSettingsPage(*context.container, std::move(args));
         }},
        {AppRoutes::newFriends, "new-friends",
         [](C context, S state) -> QWidget * {
             // Incoming requests are the default; only the exact value "outgoing" changes the
             // direction.
             const bool outgoing = query(state, "tab") == QStringLiteral("outgoing");
             return new NewFriendsPage(*context.container, outgoing
                                                               ? FriendRequestDirection::outgoing
                                                               : FriendRequestDirection::incoming);
         }},
        {AppRoutes::addFriend, "add-friend",
         [](C context, S state) -> QWidget * {
             // Without "keyword" the page starts with an empty search text.
             return new AddFriendPage(*context.container, queryText(state, "keyword"));
         }},
        {AppRoutes::contactFriends, "friend-contacts", containerPage<ContactFriendsPage>},
        {AppRoutes::hallOfFame, "hall-of-fame",
         [](C context, S state) -> QWidget * {
             // The category as it comes: the page treats absent, blank and "recommend" alike.
             return new HallOfFamePage(*context.container, query(state, "category"));
         }},
        {AppRoutes::homeFilterSort, "home-filter-sort",
         [](C context, S state) -> QWidget * {
             // The current selection travels as an extra object. A navigation without it passes no
             // selection, which the page can tell from one that was handed over.
             const auto *selection = state.extraAs<HomeCreatorFilterSelection>();
             return new HomeFilterSortPage(*context.container,
                                           selection ? std::optional(*selection) : std::nullopt);
         }},
        {AppRoutes::groupChatFeedback, "group-chat-feedback", containerPage<HelpFeedbackPage>},
    };
}

// Turns a table entry into a router route. The path is a separate argument because a nested route
// needs a relative one, while page.path always stays full.
Route routeOf(const AppRouteContext &context, const AppPage &page, const QString &path)
{
    Route route;
    route.path = path;
    route.name = QString::fromUtf8(page.name);
    // Captures copies, not the page itself: the vector holding it is local to the building of the
    // table and is gone by the time the router calls the builder.
    route.builder = [pages = context.pages, build = page.build](const RouteState &state) {
        return build(pages, state);
    };
    route.navigator = page.navigator;
    return route;
}

// The route of `pages[index]` with every following page under its path as a
// child, relative to it; `index` moves past them.
Route nestedRoute(const AppRouteContext &context, const std::vector<AppPage> &pages,
                  std::size_t &index, const QString &relativePath)
{
    // Takes the page's own entry and moves index on at once, so the loop below starts at the next
    // page and every call makes progress.
    const AppPage &page = pages[index++];
    Route route = routeOf(context, page, relativePath);
    // The closing slash stops "/ab" from counting as a child of "/a". With "/a", "/a/b", "/a/b/c"
    // and "/d", the first call makes "/a" with child "b", which in turn gets child "c"; "/d" has
    // neither prefix, so both loops end with index at 3.
    const QString prefix = page.path + QLatin1Char('/');
    // Each nested call consumes a whole subtree through the shared index, so the next round sees
    // either a sibling or a page outside the prefix. The relative path is worked out before the
    // call moves index on.
    while (index < pages.size() && pages[index].path.startsWith(prefix))
        route.routes.push_back(
            nestedRoute(context, pages, index, pages[index].path.mid(prefix.size())));
    return route;
}

ShellRoute mainShell(const AppRouteContext &context)
{
    ShellRoute shell;
    const std::vector<AppPage> pages = shellPages();
    // The header has no increment because nestedRoute advances index past the branch it built.
    // Each round therefore starts at a page that is not under the one before, and becomes the root
    // of a new branch, in list order.
    for (std::size_t index = 0; index < pages.size();)
        shell.branches.push_back({{nestedRoute(context, pages, index, pages[index].path)}});
    // Gathered into a value that the builder copies, as context is only a reference here and the
    // builder runs after this function has returned.
    MainShell::Services services{context.lifecycle, context.clock};
    shell.builder = [services](StatefulShell *handle, QWidget *container) -> QWidget * {
        return new MainShell(handle, container, services);
    };
    shell.containerBuilder = primaryBranchNavigatorContainer;
    return shell;
}

} // namespace

std::vector<RouteEntry> appRouteTable(AppRouteContext context)
{
    std::vector<RouteEntry> table;
    for (const AppPage &page : stackPages())
        table.emplace_back(routeOf(context, page, page.path));
    // The shell is added last, so a location that both a stack page and a shell page could match
    // is tried against the stack page first.
    table.emplace_back(mainShell(context));
    return table;
}

// Finds a page's factory by the path written in the table. The comparison is exact, so a
// parameterised page is found by its pattern and not by a concrete location, and a shell page by
// its full path.
RoutePageFactory appRoutePageFactory(const QString &path)
{
    // Both lists are built anew on every call, stack pages first, so a path present in both would
    // give the stack page's factory.
    for (const auto &pages : {stackPages(), shellPages()})
        for (const AppPage &page : pages)
            if (page.path == path)
                return page.build;
    // The empty factory means that no page has this path; a caller has to test for it before
    // calling the result.
    return nullptr;
}

} // namespace orvat
