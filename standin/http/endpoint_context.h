#pragma once

#include "framework/async/clock.h"
#include "http/router.h"
#include "im/user_sig_issuer.h"
#include "standin_config.h"
#include "world/world.h"

#include <functional>

namespace orvat {
class ImSimService;
}

namespace orvat::standin {

// What every endpoint may use: the world, the settings, the clock, the IM
// signature issuer and the origin the server is reached at.
struct EndpointContext
{
    World &world;
    const StandinConfig &config;
    Clock &clock;
    UserSigIssuer userSigIssuer;
    // "http://127.0.0.1:<port>": where uploaded images and documents are served.
    std::function<QString()> origin;
    // Makes the account known to the IM service (again, with its profile).
    std::function<void(const UserRecord &user)> provisionImAccount;
    // The IM service, where the groups of the world are mirrored.
    ImSimService &im;

    qint64 now() const { return clock.epochMillis(); }
    // The signed-in account of a route; 40101 when it no longer exists.
    UserRecord currentUser(const RouteContext &route) const;
};

// The route tables, one per area.
void addAuthRoutes(Router &router, EndpointContext &context);
void addMeRoutes(Router &router, EndpointContext &context);
void addCatalogRoutes(Router &router, EndpointContext &context);
void addMediaRoutes(Router &router, EndpointContext &context);
void addLegalRoutes(Router &router, EndpointContext &context);
void addImRoutes(Router &router, EndpointContext &context);
void addSocialRoutes(Router &router, EndpointContext &context);
void addPushPreferenceRoutes(Router &router, EndpointContext &context);
void addShareRoutes(Router &router, EndpointContext &context);
// Creating share links and the events reported for them.
void addShareLinkRoutes(Router &router, EndpointContext &context);
void addFriendRoutes(Router &router, EndpointContext &context);
void addChatGroupRoutes(Router &router, EndpointContext &context);
void addFeedbackRoutes(Router &router, EndpointContext &context);
void addMessageCenterRoutes(Router &router, EndpointContext &context);
// System notices and official announcements with their read marks.
void addNotificationRoutes(Router &router, EndpointContext &context);
void addReportRoutes(Router &router, EndpointContext &context);
// The moderation cases about the account's own posts and comments.
void addContentDispositionRoutes(Router &router, EndpointContext &context);
void addUserBlockRoutes(Router &router, EndpointContext &context);
// Other accounts' public profiles.
void addUserProfileRoutes(Router &router, EndpointContext &context);
// The notices of managed groups and the management-change notices.
void addGroupNoticeRoutes(Router &router, EndpointContext &context);
// The parts of the friend and group tables, registered by those two.
void addFriendRequestRoutes(Router &router, EndpointContext &context);
void addChatGroupMemberRoutes(Router &router, EndpointContext &context);
void addChatGroupMentionRoutes(Router &router, EndpointContext &context);
// Screen-capture context and reports, with their control when it is served.
void addChatGroupCaptureRoutes(Router &router, EndpointContext &context);
void addChatGroupJoiningRoutes(Router &router, EndpointContext &context);
void addChatGroupInvitationRoutes(Router &router, EndpointContext &context);
void addChatGroupCreationRoutes(Router &router, EndpointContext &context);
void addChatGroupManagementChangeRoutes(Router &router, EndpointContext &context);
void addChatGroupMessageContextRoutes(Router &router, EndpointContext &context);
// The search by group number goes before "/chat-groups/{id}", which its path would match.
void addChatGroupSearchRoute(Router &router, EndpointContext &context);
void addChatGroupSwitchRoutes(Router &router, EndpointContext &context);
// The discover feeds and the account's own posts and bookmarks.
void addFeedRoutes(Router &router, EndpointContext &context);
// The home tab's content per category, and the page its link banner opens.
void addHomeRoutes(Router &router, EndpointContext &context);
// The account's bookmark groups, their commands and their outcomes, and
// which group one bookmark is in.
void addBookmarkGroupRoutes(Router &router, EndpointContext &context);
// One post, its views, likes and bookmarks, and publishing posts.
void addPostRoutes(Router &router, EndpointContext &context);
// The media of the posts a list shows (GET /post-media).
void addPostMediaRoutes(Router &router, EndpointContext &context);
// Comments with their replies, a comment's context, new comments and likes.
void addCommentRoutes(Router &router, EndpointContext &context);
void addTopicRoutes(Router &router, EndpointContext &context);
// Hot keywords and the results over creators, posts and communities.
void addSearchRoutes(Router &router, EndpointContext &context);
// Communities: the lists, one community with its posts, membership and the cover.
void addCommunityRoutes(Router &router, EndpointContext &context);
// Creators: the list, one creator with its posts, follows and the entry community.
void addCreatorRoutes(Router &router, EndpointContext &context);
// The post watermark policy and the two-step publication of posts with
// images, with their control when it is served.
void addPostPublicationRoutes(Router &router, EndpointContext &context);
// One activity with the account's entry post (GET /activities/{id}).
void addActivityRoutes(Router &router, EndpointContext &context);
// The posts and comments of a creator's communities, for the creator and its
// managers (v2 content management).
void addCreatorContentManagementRoutes(Router &router, EndpointContext &context);
// A creator's managers: invitations, decisions, withdrawals and leaving.
void addCreatorManagerRoutes(Router &router, EndpointContext &context);
// The control's (only with StandinConfig::control).
void addImControlRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
