#include "standin_server.h"

#include "endpoints/endpoint_context.h"
#include "http/http_listener.h"
#include "store/world.h"

namespace orvat::standin {

struct StandinServer::Private
{
    StandinConfig config;
    std::shared_ptr<Clock> clock;
    World world;
    quint16 port = 0;
    EndpointContext context;
    Router router;
    HttpListener listener;

    explicit Private(StandinConfig c, std::shared_ptr<Clock> sharedClock)
        : config(std::move(c))
        , clock(std::move(sharedClock))
        , world(config, *clock)
        , context{world, config, *clock, issuerFor(config), [this] { return origin(); }}
        , router([this](const Request &request) { return authenticate(request); })
        , listener(router, config.requestLog)
    {
        addAuthRoutes(router, context);
        addMeRoutes(router, context);
        addCatalogRoutes(router, context);
        addMediaRoutes(router, context);
        addLegalRoutes(router, context);
        addImRoutes(router, context);
        addSocialRoutes(router, context);
        addShareRoutes(router, context);
    }

    static UserSigIssuer issuerFor(const StandinConfig &config)
    {
        return config.userSigIssuer ? config.userSigIssuer
                                    : HmacUserSig::issuer(HmacUserSig::newSecret());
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

quint16 StandinServer::listen(quint16 port)
{
    d->port = d->listener.listenOnLoopback(port);
    return d->port;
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

World &StandinServer::world()
{
    return d->world;
}

const StandinConfig &StandinServer::config() const
{
    return d->config;
}

} // namespace orvat::standin
