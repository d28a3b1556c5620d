/*
 * Holds the app's fixed route locations as shared constants and declares the functions that build
 * locations with ids or query items and read some of those items back. A page without parameters
 * uses its constant directly, while a few constants, such as publish and searchResults, also serve
 * as the base path of a builder. Enums and PublishOptions carry a builder's choices, so callers
 * need not spell those query keys themselves. The members of the class are static, so no object is
 * needed.
 */
#pragma once

#include <QString>
#include <optional>

namespace orvat {

// Where a group conversation page goes back to. Its query form is its name.
enum class GroupConversationReturnTarget { messages };

// Gives the return_to text that groupConversationPath writes and groupConversationReturnTarget
// recognises, so all three must stay in step.
QString groupConversationReturnTargetName(GroupConversationReturnTarget target);

// The one place that spells route locations: pages push what these build,
// and the router parses the same paths and query keys back. A builder of a
// location with ids fills in the `AppRoutePatterns` pattern of its name.
//
// Numeric ids are written in decimal. Text ids (companion records, bookmark
// groups, conversations, share tokens) go in as one percent-encoded path
// segment, so "/", "?", "#" or ".." inside them never reach another route.
class AppRoutes
{
public:
    // The five primary tabs.
    static inline const QString home = QStringLiteral("/home");
    // As inline variables, these constants are defined once for the whole program although several
    // files may include the header, so no .cpp file has to define them.
    static inline const QString discover = QStringLiteral("/discover");
    // A different page from mineGroups, which is /mine/groups.
    static inline const QString groups = QStringLiteral("/groups");
    // Also the parent path of groupQrScan, so a prefix test for this tab would match that page
    // too.
    static inline const QString messages = QStringLiteral("/messages");
    // The paths of the mine area extend this one, for example /mine/settings, so only an exact
    // comparison tells the tab from them.
    static inline const QString mine = QStringLiteral("/mine");

    // Signed out, onboarding and legal.
    static inline const QString intro = QStringLiteral("/intro");
    static inline const QString login = QStringLiteral("/login");
    // The path says register while the member says registration; a path cannot be derived from the
    // member name.
    static inline const QString registration = QStringLiteral("/register");
    static inline const QString findPassword = QStringLiteral("/find-password");
    static inline const QString providerPhoneBinding = QStringLiteral("/provider-phone-binding");
    static inline const QString passwordSetup = QStringLiteral("/password-setup");
    static inline const QString resetPassword = QStringLiteral("/reset-password");
    // Parent of the profile and interests paths that follow, yet a location of its own.
    static inline const QString onboarding = QStringLiteral("/onboarding");
    static inline const QString onboardingProfile = QStringLiteral("/onboarding/profile");
    static inline const QString onboardingInterests = QStringLiteral("/onboarding/interests");
    // Both legal pages sit under /legal, which has no constant itself.
    static inline const QString userPolicy = QStringLiteral("/legal/user-policy");
    static inline const QString privacyAgreement = QStringLiteral("/legal/privacy-agreement");

    // Content, people and groups.
    static inline const QString notifications = QStringLiteral("/notifications");
    static inline const QString activityContent = QStringLiteral("/activity-content");
    // Base path of publishPostPath, which adds the chosen options as query items and adds none for
    // default options.
    static inline const QString publish = QStringLiteral("/publish");
    // A prefix of searchResults, which is a separate location.
    static inline const QString search = QStringLiteral("/search");
    // Carries no keyword by itself; searchResultsPath adds one.
    static inline const QString searchResults = QStringLiteral("/search/results");
    static inline const QString treasureCreators = QStringLiteral("/treasure-creators");
    // Needs no id, unlike the chat group builders below, which work on an existing group.
    static inline const QString createChatGroup = QStringLiteral("/chat-groups/create");
    // Lies under the messages path although the member name speaks of groups.
    static inline const QString groupQrScan = QStringLiteral("/messages/scan");
    static inline const QString chatGroupInvitations = QStringLiteral("/chat-group-invitations");
    // The last segment is requests, not a form of the member name.
    static inline const QString newFriends = QStringLiteral("/friends/requests");
    static inline const QString addFriend = QStringLiteral("/friends/add");
    static inline const QString contactFriends = QStringLiteral("/friends/contacts");
    // Lies under the home path. hallOfFamePath returns this string itself when it has no query to
    // add.
    static inline const QString hallOfFame = QStringLiteral("/home/hall-of-fame");
    static inline const QString homeFilterSort = QStringLiteral("/home/filter-sort");
    static inline const QString homeActivity = QStringLiteral("/home/activity");
    // Spelled group-chat, while createChatGroup uses chat-groups, so no common prefix covers both.
    static inline const QString groupChatFeedback = QStringLiteral("/group-chat/feedback");
    static inline const QString membershipAppearance = QStringLiteral("/membership/appearance");
    static inline const QString membershipThemes = QStringLiteral("/membership/themes");

    // The mine area.
    static inline const QString mineSettings = QStringLiteral("/mine/settings");
    static inline const QString mineEditProfile = QStringLiteral("/mine/edit-profile");
    static inline const QString mineSecurity = QStringLiteral("/mine/security");
    // Not the notification center, which is /notifications. This path is the parent of the chat,
    // interaction, system and help paths below.
    static inline const QString mineNotifications = QStringLiteral("/mine/notifications");
    static inline const QString mineNotificationsChat = QStringLiteral("/mine/notifications/chat");
    static inline const QString mineNotificationsInteraction =
        QStringLiteral("/mine/notifications/interaction");
    static inline const QString mineNotificationsSystem =
        QStringLiteral("/mine/notifications/system");
    static inline const QString mineNotificationsHelp = QStringLiteral("/mine/notifications/help");
    static inline const QString mineCreatorApplication =
        QStringLiteral("/mine/creator-application");
    // The settings path that follows starts with the same characters but is a sibling, not a
    // child, because creator-homepage-settings is one segment. Comparisons must therefore work on
    // whole segments, not on text prefixes.
    static inline const QString mineCreatorHomepage = QStringLiteral("/mine/creator-homepage");
    static inline const QString mineCreatorHomepageSettings =
        QStringLiteral("/mine/creator-homepage-settings");
    static inline const QString mineCreatorSettings = QStringLiteral("/mine/creator-settings");
    static inline const QString mineCreatorContentManagement =
        QStringLiteral("/mine/creator-content-management");
    static inline const QString mineCreatorComments = QStringLiteral("/mine/creator-comments");
    static inline const QString mineCommunityManagement =
        QStringLiteral("/mine/community-management");
    static inline const QString mineCreatorManagers = QStringLiteral("/mine/creator-managers");
    static inline const QString mineHelp = QStringLiteral("/mine/help");
    static inline const QString minePosts = QStringLiteral("/mine/posts");
    static inline const QString mineComments = QStringLiteral("/mine/comments");
    static inline const QString mineFollowedCreators = QStringLiteral("/mine/followed-creators");
    static inline const QString mineGroups = QStringLiteral("/mine/groups");
    static inline const QString mineCircles = QStringLiteral("/mine/circles");
    static inline const QString mineFavorites = QStringLiteral("/mine/favorites");
    static inline const QString mineAbout = QStringLiteral("/mine/about");
    // Takes no id; mineReportPath builds the location of one report.
    static inline const QString mineReports = QStringLiteral("/mine/reports");
    // Takes no id; bookmarkGroupPath builds the location of one group.
    static inline const QString bookmarkGroups = QStringLiteral("/mine/bookmark-groups");
    static inline const QString bookmarkGroupsManage =
        QStringLiteral("/mine/bookmark-groups/manage");

    // The companion area.
    static inline const QString companion = QStringLiteral("/companion");
    // Takes no id; companionBookingPath builds the location of one booking.
    static inline const QString companionBookings = QStringLiteral("/companion/bookings");
    // The level between, /companion/demands, has no constant.
    static inline const QString companionDemandsNew = QStringLiteral("/companion/demands/new");
    // Parent of the history and calendar paths below.
    static inline const QString companionProvider = QStringLiteral("/companion/provider");
    static inline const QString companionProviderHistory =
        QStringLiteral("/companion/provider/history");
    static inline const QString companionProviderCalendar =
        QStringLiteral("/companion/provider/calendar");
    static inline const QString companionReplacements = QStringLiteral("/companion/replacements");
    // Parent of the recipients and withdrawal paths, whose member names leave out the benefits
    // level.
    static inline const QString companionBenefits = QStringLiteral("/companion/benefits");
    static inline const QString companionRecipients =
        QStringLiteral("/companion/benefits/recipients");
    static inline const QString companionWithdrawal =
        QStringLiteral("/companion/benefits/withdrawal");
    static inline const QString companionDelegates = QStringLiteral("/companion/delegates");

    // Numeric ids.
    static QString communityDetailPath(qint64 communityId);
    // Ids that go into the path are not range checked in this group: 0 or a negative number is
    // written as it is, so callers must pass a real id.
    static QString communityReportTasksPath(qint64 communityId);
    // Community first, case second. Both are qint64, so the compiler accepts them swapped.
    static QString communityReportTaskDetailPath(qint64 communityId, qint64 caseId);
    // With "?chat_user_id=" only for a chat profile user id above 0.
    static QString creatorDetailPath(qint64 creatorId,
                                     std::optional<qint64> chatProfileUserId = std::nullopt);
    static QString postDetailPath(qint64 postId);
    // Gives the path of postDetailPath with comment_id added as a query item.
    static QString postDetailContextPath(qint64 postId, qint64 commentId);
    // Only Chat shows in the location, as from=chat; Elsewhere, the default, adds no query.
    enum class ProfileOrigin { Elsewhere, Chat };
    static QString publicUserProfilePath(qint64 userId,
                                         ProfileOrigin from = ProfileOrigin::Elsewhere);
    static QString chatGroupDetailPath(qint64 chatGroupId);
    static QString chatGroupSettingsPath(qint64 chatGroupId);
    static QString inviteChatGroupFriendsPath(qint64 chatGroupId);
    static QString activityDetailPath(qint64 activityId);
    static QString announcementDetailPath(qint64 announcementId);
    static QString mineReportPath(qint64 reportId);
    // Takes a case id, as communityReportTaskDetailPath does, but no community id.
    static QString contentDispositionPath(qint64 caseId);

    // "/s/" + the token as one segment.
    static QString shareDeepLinkPath(const QString &shareToken);

    // The tab is written unchecked; the two functions below pass the values notifications and
    // announcements.
    static QString notificationCenterPath(const QString &tab);
    static QString systemMessagesPath();
    static QString officialAnnouncementsPath();
    // `keyword` trimmed; `scope` is a search scope's API value, left out when
    // absent or "all".
    static QString searchResultsPath(const QString &keyword,
                                     const std::optional<QString> &scope = std::nullopt);
    // Without a query for no category or "recommend".
    static QString hallOfFamePath(const std::optional<QString> &category = std::nullopt);

    // The fields are optional and independent of each other. Ids are tested for presence only, so
    // an id of 0 is still written, while nullopt leaves the key out.
    struct PublishOptions
    {
        std::optional<QString> postType; // only "creator" shows in the location
        std::optional<qint64> communityId;
        std::optional<qint64> activityId;
        std::optional<qint64> activityTopicId;
        // Left out when absent or empty, otherwise written untrimmed, whether or not
        // activityTopicId is set.
        std::optional<QString> activityTopicName;
    };
    static QString publishPostPath(const PublishOptions &options = {});

    // Opaque text ids.
    static QString bookmarkGroupPath(const QString &groupId);
    // Text ids fill their placeholder as passed, with no trimming and no test for emptiness, so
    // the caller must supply a usable one.
    static QString companionBookingPath(const QString &bookingId);
    // In this and the next three builders the booking id comes first. Both arguments are strings,
    // so the compiler cannot catch a swap.
    static QString companionPaymentDetailPath(const QString &bookingId, const QString &paymentId);
    static QString companionRefundDetailPath(const QString &bookingId, const QString &refundId);
    static QString companionDisputeDetailPath(const QString &bookingId, const QString &disputeId);
    static QString companionChangeDetailPath(const QString &bookingId, const QString &changeId);
    static QString companionMessagesPath(const QString &bookingId);
    static QString companionClaimProgressPath(const QString &bookingId);
    // From here to the end of the group the id is no longer a booking's but that of the product,
    // request, assignment or replacement.
    static QString companionReservePath(const QString &productId);
    static QString companionRequestPath(const QString &requestId);
    static QString companionHistoryDetailPath(const QString &assignmentId);
    static QString companionReplacementDetailPath(const QString &replacementId);

    // Conversations; titles and avatar URLs are trimmed and left out when blank.
    static QString c2cConversationPath(const QString &conversationId,
                                       const std::optional<QString> &title = std::nullopt,
                                       const std::optional<QString> &avatarUrl = std::nullopt);
    // The title has no default here, unlike in c2cConversationPath, so a caller without one passes
    // std::nullopt. The group id and the return target can be read back from the result with the
    // two readers below.
    static QString
    groupConversationPath(const QString &conversationId, qint64 chatGroupId,
                          const std::optional<QString> &title,
                          const std::optional<QString> &avatarUrl = std::nullopt,
                          std::optional<GroupConversationReturnTarget> returnTarget = std::nullopt);
    // Takes plain strings, so an empty one stands for no title or avatar URL. The friend's id is
    // in the query in every case.
    static QString c2cChatSettingsPath(const QString &conversationId, qint64 friendUserId,
                                       const QString &title, const QString &avatarUrl);

    // Readers of a location, for the router.
    static std::optional<GroupConversationReturnTarget>
    groupConversationReturnTarget(const QString &location);
    // Query "chat_group_id" when it is a decimal integer above 0.
    static std::optional<qint64> conversationChatGroupId(const QString &location);
};

} // namespace orvat
