#include "standin_server.h"

#include "account/appearance_control.h"
#include "bookmark_group/bookmark_group_control.h"
#include "chat_group/endpoints/chat_group_invitation_control.h"
#include "companion/control/companion_catalog_control.h"
#include "companion/control/companion_change_control.h"
#include "companion/control/companion_control.h"
#include "companion/control/companion_history_control.h"
#include "companion/control/companion_income_control.h"
#include "companion/control/companion_message_control.h"
#include "companion/control/companion_replacement_control.h"
#include "content/endpoints/content_control.h"
#include "social/friend_request_control.h"
#include "creator/hall_summary_control.h"
#include "content/endpoints/post_media_control.h"
#include "http/read_fault_control.h"
#include "report/report_control.h"
#include "share/share_control.h"
#include "social/social_control.h"
#include "im/voice_control.h"
#include "account/account_settings_endpoints.h"
#include "account/appearance_endpoints.h"
#include "community/community_moderation_endpoints.h"
#include "creator/creator_tool_endpoints.h"
#include "http/endpoint_context.h"
#include "creator/hall_summary_endpoints.h"
#include "report/my_report_endpoints.h"
#include "http/http_listener.h"
#include "im/im_secret_file.h"
#include "imsdk/sim/im_sim_service.h"
#include "imsdk/sim/im_sim_websocket_host.h"
#include "imsdk/usersig/user_sig.h"
#include "chat_group/group_mirror.h"
#include "social/large_seed.h"
#include "im/seeded_chats.h"
#include "world/world.h"

namespace orvat::standin {

struct StandinServer::Private
{
    StandinConfig config;
    std::shared_ptr<Clock> clock;
    World world;
    quint16 port = 0;
    bool chatsReplayed = false;
    QByteArray imSecret;
    ImSimService im;
    std::unique_ptr<ImSimWebSocketHost> imHost;
    EndpointContext context;
    Router router;
    HttpListener listener;
    ReadFaults readFaults;
    HallSummaryAvailability hallSummaries;
    AppearanceWorld appearance;

    explicit Private(StandinConfig c, std::shared_ptr<Clock> sharedClock)
        : config(std::move(c))
        , clock(std::move(sharedClock))
        , world(config, *clock)
        , imSecret(config.imUserSigSecret.isEmpty()
                       ? loadOrCreateImUserSigSecret(config.dataDir, config.reset)
                       : config.imUserSigSecret)
        , im(*clock, imConfig(config, imSecret))
        , context{world,
                  config,
                  *clock,
                  issuerFor(config, imSecret),
                  [this] { return origin(); },
                  [this](const UserRecord &user) { provisionImAccount(user); },
                  im}
        , router([this](const Request &request) { return authenticate(request); })
        , listener(router, config.requestLog, *clock)
    {
        addAuthRoutes(router, context);
        addMeRoutes(router, context);
        addCatalogRoutes(router, context);
        addMediaRoutes(router, context);
        addLegalRoutes(router, context);
        addImRoutes(router, context);
        addSocialRoutes(router, context);
        addPushPreferenceRoutes(router, context);
        addShareRoutes(router, context);
        addShareLinkRoutes(router, context);
        addFriendRoutes(router, context);
        addChatGroupRoutes(router, context);
        addFeedbackRoutes(router, context);
        addMessageCenterRoutes(router, context);
        addNotificationRoutes(router, context);
        addReportRoutes(router, context);
        addContentDispositionRoutes(router, context);
        addUserBlockRoutes(router, context);
        addAccountSettingsRoutes(router, context);
        addUserProfileRoutes(router, context);
        addMyReportRoutes(router, context);
        addGroupNoticeRoutes(router, context);
        addFeedRoutes(router, context);
        addPostRoutes(router, context);
        addBookmarkGroupRoutes(router, context);
        addPostMediaRoutes(router, context);
        addCommentRoutes(router, context);
        addTopicRoutes(router, context);
        addSearchRoutes(router, context);
        addCommunityRoutes(router, context);
        addCommunityModerationRoutes(router, context);
        addCreatorRoutes(router, context);
        addCreatorToolRoutes(router, context);
        addHallSummaryRoutes(router, context, hallSummaries);
        addHomeRoutes(router, context);
        addActivityRoutes(router, context);
        addPostPublicationRoutes(router, context);
        addAppearanceRoutes(router, context, appearance);
        addCreatorContentManagementRoutes(router, context);
        addCreatorManagerRoutes(router, context);
        if (config.control) {
            addImControlRoutes(router, context);
            addSocialControlRoutes(router, context);
            addFriendRequestControlRoutes(router, context);
            addChatGroupInvitationControlRoutes(router, context);
            addVoiceControlRoutes(router, context);
            addContentControlRoutes(router, context);
            addCommunityModerationControlRoutes(router, context);
            addShareControlRoutes(router, context);
            addPostMediaControlRoutes(router, context);
            addReportControlRoutes(router, context);
            addAppearanceControlRoutes(router, context, appearance);
            addCompanionControlRoutes(router, context);
            addCompanionCatalogControlRoutes(router, context);
            addCompanionMessageControlRoutes(router, context);
            addCompanionChangeControlRoutes(router, context);
            addCompanionHistoryControlRoutes(router, context);
            addCompanionReplacementControlRoutes(router, context);
            addCompanionIncomeControlRoutes(router, context);
        }
        // Failing reads on purpose is for tests only.
        if (config.control && config.testMode) {
            addReadFaultControlRoutes(router, context, readFaults);
            addBookmarkGroupControlRoutes(router, context);
            addHallSummaryControlRoutes(router, hallSummaries);
            listener.setReadFaults(
                [this](const Request &request) { return readFaults.take(request); });
        }
        // The IM service keeps nothing across restarts: it knows again every
        // account that may have been handed a session, so signatures issued
        // before a restart still log in.
        for (const UserRecord &user : world.users.all()) {
            if (!user.isRestricted())
                provisionImAccount(user);
        }
        GroupMirror(world, im).restoreAll();
        replayLargeConversations(world, im, clock->epochMillis());
    }

    static ImSimConfig imConfig(const StandinConfig &config, const QByteArray &secret)
    {
        ImSimConfig im;
        im.sdkAppId = config.imSdkAppId;
        im.userSigSecret = secret;
        return im;
    }

    // Signatures the IM service verifies with the same secret.
    static UserSigIssuer issuerFor(const StandinConfig &config, const QByteArray &secret)
    {
        if (config.userSigIssuer)
            return config.userSigIssuer;
        return [secret](const UserSigClaims &claims) {
            return issueUserSig(claims.sdkAppId, claims.imUserId, claims.expiresAtEpochSeconds,
                                secret);
        };
    }

    void provisionImAccount(const UserRecord &user)
    {
        im.registerAccount(user.imUserId, user.nickname.value_or(QString()),
                           user.avatarUrl.value_or(QString()));
    }

    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    AuthSession authenticate(const Request &request) const
    {
        const auto token = request.bearerToken();
        if (!token)
            throw ApiError::invalidToken();
        const AuthSession session = world.tokens.authenticate(*token);
        const auto user = world.users.byId(session.userId);
        if (!user)
            throw ApiError::invalidToken();
        if (user->isRestricted())
            throw ApiError::accountRestricted();
        return session;
    }
};

namespace {
std::shared_ptr<Clock> clockOf(const StandinConfig &config)
{
    return config.clock ? config.clock : std::make_shared<SystemClock>();
}
} // namespace

StandinServer::StandinServer(StandinConfig config)
{
    auto clock = clockOf(config);
    d = std::make_unique<Private>(std::move(config), std::move(clock));
}

StandinServer::~StandinServer() = default;

void StandinServer::setReplyLag(ReplyLag lag)
{
    d->listener.setReplyLag(lag);
}

quint16 StandinServer::listen(quint16 port)
{
    d->port = d->listener.listenOnLoopback(port);
    // The demo's chats carry links on this origin, so they wait for its port.
    if (d->port != 0 && d->config.seedChats && !d->chatsReplayed) {
        replaySeededChats(d->world, d->im, d->origin());
        d->chatsReplayed = true;
    }
    return d->port;
}

quint16 StandinServer::listenIm(quint16 port)
{
    d->imHost = std::make_unique<ImSimWebSocketHost>(d->im, QHostAddress::LocalHost, port);
    if (!d->imHost->listen()) {
        d->imHost.reset();
        return 0;
    }
    return d->imHost->port();
}

QString StandinServer::imServiceUrl() const
{
    return d->imHost ? d->imHost->url().toString() : QString();
}

ImSimService &StandinServer::imService()
{
    return d->im;
}

quint16 StandinServer::port() const
{
    return d->port;
}

QString StandinServer::origin() const
{
    return d->origin();
}

QString StandinServer::apiBaseUrl() const
{
    return d->origin() + QStringLiteral("/api/v1");
}

QList<std::pair<QByteArray, QString>> StandinServer::routes() const
{
    return d->router.routes();
}

World &StandinServer::world()
{
    return d->world;
}

const Router &StandinServer::router() const
{
    return d->router;
}

const StandinConfig &StandinServer::config() const
{
    return d->config;
}

} // namespace orvat::standin
