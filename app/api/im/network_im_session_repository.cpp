/*
 * Serves chat sessions from the cache, from a request already running, or from a new POST, in that
 * order. createSession enters sessionForRevision directly or, when forced, first raises the
 * revision and empties the cache. New requests run through fetchForRevision, which caches a result
 * only while its revision is still current, and through fetch, which repeats the POST during
 * provisioning. The steps share one State and check it again after a POST or a wait, since a
 * disposal or forced refresh may have happened meanwhile.
 */
#include "network_im_session_repository.h"

#include "app/core/json/api_decoders.h"
#include "framework/async/shared_task.h"

#include <QTimer>
#include <algorithm>

namespace orvat {

namespace {
// One fetch sends at most five POSTs with four waits between them, so with waits of 1 to 5 seconds
// it sleeps for 20 seconds at most.
constexpr int kMostRequests = 5;
constexpr qint64 kShortestWaitSeconds = 1;
constexpr qint64 kLongestWaitSeconds = 5;
constexpr qint64 kFreshnessMarginMs = 5 * 60 * 1000;

ApiException unavailable(const QString &message)
{
    ApiException::Details details;
    details.statusCode = 503;
    return ApiException(ApiExceptionType::server, message, std::move(details));
}

ImSession decodeSession(const nlohmann::json &data)
{
    return ImSession::fromJson(ApiDecoders::object(data));
}
} // namespace

struct NetworkImSessionRepository::State
{
    // The revision tells whether a caller may join the request; the id tells apart requests that
    // held this slot one after another.
    struct InFlight
    {
        SharedTask<ImSession> task;
        qint64 revision = 0;
        quint64 id = 0;
    };

    std::shared_ptr<NetworkClient> client;
    std::shared_ptr<Clock> clock;
    std::optional<ImSession> cached;
    qint64 revision = 0;
    std::optional<InFlight> inFlight;
    quint64 lastRequestId = 0;
    SharedTask<ImSession> forcedRefresh;
    bool disposed = false;
    CancellationToken waits;

    void throwIfDisposed() const
    {
        if (disposed)
            throw changedSessionError();
    }

    // The margin is 300000 ms and the comparison strict: at clock time 1000000 an expiry of
    // 1300001 passes and 1300000 does not. A session without an expiry is not served from the
    // cache.
    bool reusable(const ImSession &session) const
    {
        if (!session.isUsable() || session.accountStatus != QLatin1String("active") ||
            !session.expiresAt)
            return false;
        return session.expiresAt->toMSecsSinceEpoch() > clock->epochMillis() + kFreshnessMarginMs;
    }
};

// The steps are static coroutines over the shared state, so a repository that
// goes away mid-request leaves them nothing dangling.
struct NetworkImSessionRepositorySteps
{
    using State = NetworkImSessionRepository::State;

    static QCoro::Task<ImSession> sessionForRevision(std::shared_ptr<State> d, qint64 revision)
    {
        while (true) {
            d->throwIfDisposed();
            // The revision moved on while this caller was waiting or before it ran, so it adopts
            // the new one and repeats the checks.
            if (revision != d->revision) {
                revision = d->revision;
                continue;
            }
            if (d->cached && d->reusable(*d->cached)) {
                // A copy: co_return would move out of the cache itself.
                const ImSession cached = *d->cached;
                co_return cached;
            }
            if (d->inFlight && d->inFlight->revision == revision) {
                const SharedTask<ImSession> shared = d->inFlight->task;
                co_return co_await shared;
            }
            if (d->inFlight) {
                // An older request: let it settle, then see what the newest revision needs.
                const SharedTask<ImSession> older = d->inFlight->task;
                try {
                    co_await older;
                } catch (...) {
                    // The older request's failure went to its own caller; this one asks afresh.
                }
                revision = d->revision;
                continue;
            }
            const quint64 id = ++d->lastRequestId;
            const SharedTask<ImSession> request(fetchForRevision(d, revision, id));
            // A request already done has nothing left to join and is not recorded. A recorded one
            // clears the slot only if its id is still there, so a late completion cannot remove a
            // newer request.
            if (!request.isDone()) {
                d->inFlight = State::InFlight{request, revision, id};
                request.whenDone([d, id] {
                    if (d->inFlight && d->inFlight->id == id)
                        d->inFlight.reset();
                });
            }
            co_return co_await request;
        }
    }

    static QCoro::Task<ImSession> fetchForRevision(std::shared_ptr<State> d, qint64 revision,
                                                   quint64 id)
    {
        const ImSession session = co_await fetch(d);
        d->throwIfDisposed();
        if (revision == d->revision) {
            d->cached = session;
            co_return session;
        }
        // A forced refresh overtook this request: its waiters take the newer session.
        if (d->inFlight && d->inFlight->id == id)
            d->inFlight.reset();
        // Its own slot had to be freed first, or sessionForRevision would wait for this very
        // request and neither would end. Example: request 1 returns after the revision became 2,
        // frees the slot and gets the session for 2; the forced refresh that waited on request 1
        // then looks at the cache that session filled.
        co_return co_await sessionForRevision(d, d->revision);
    }

    static QCoro::Task<ImSession> fetch(std::shared_ptr<State> d)
    {
        for (int attempt = 1; attempt <= kMostRequests; ++attempt) {
            d->throwIfDisposed();
            const std::shared_ptr<NetworkClient> client = d->client;
            const ImSession session =
                co_await client->post(QStringLiteral("/im/session"), decodeSession);
            // An answer that arrives after dispose() is dropped here rather than returned.
            d->throwIfDisposed();
            const QString &status = session.accountStatus;
            if (status == QLatin1String("active")) {
                if (session.isUsable())
                    co_return session;
                throw unavailable(QStringLiteral("聊天会话凭据不完整，请稍后重试"));
            }
            if (status == QLatin1String("failed"))
                throw unavailable(QStringLiteral("聊天账号初始化失败，请稍后重试"));
            // A fifth "provisioning" answer ends the loop without another wait, and so does a
            // status unknown here; both end in the error below the loop.
            if (status != QLatin1String("provisioning") || attempt == kMostRequests)
                break;
            // A suggested wait of 0 becomes 1 second and one of 30 becomes 5.
            const qint64 seconds =
                std::clamp(session.retryAfterSeconds, kShortestWaitSeconds, kLongestWaitSeconds);
            // dispose() cancels this sleep; callers then get the same error as from the disposed
            // checks.
            try {
                co_await d->clock->sleep(std::chrono::seconds(seconds), d->waits);
            } catch (const CancelledException &) {
                throw NetworkImSessionRepository::changedSessionError();
            }
        }
        throw unavailable(QStringLiteral("聊天账号仍在初始化，请稍后重试"));
    }
};

NetworkImSessionRepository::NetworkImSessionRepository(std::shared_ptr<NetworkClient> client,
                                                       std::shared_ptr<Clock> clock)
    : d(std::make_shared<State>())
{
    d->client = std::move(client);
    d->clock = std::move(clock);
}

NetworkImSessionRepository::~NetworkImSessionRepository() = default;

ApiException NetworkImSessionRepository::changedSessionError()
{
    return ApiException(ApiExceptionType::cancelled, QStringLiteral("聊天登录会话已变更"));
}

QCoro::Task<ImSession> NetworkImSessionRepository::createSession(ImSessionRefresh refresh)
{
    using Steps = NetworkImSessionRepositorySteps;
    // The error travels in an already failed task, so the caller meets it when awaiting, not at
    // the call.
    if (d->disposed)
        return SharedTask<ImSession>::failed(std::make_exception_ptr(changedSessionError()))
            .result();
    if (refresh == ImSessionRefresh::allowCached)
        return Steps::sessionForRevision(d, d->revision);
    // A forced call made while another is running joins it and does not raise the revision again.
    if (d->forcedRefresh.isValid() && !d->forcedRefresh.isDone())
        return d->forcedRefresh.result();
    // Both steps must come before sessionForRevision runs, otherwise it could return the very
    // session the caller wants replaced.
    ++d->revision;
    d->cached.reset();
    const SharedTask<ImSession> forced(Steps::sessionForRevision(d, d->revision));
    d->forcedRefresh = forced;
    // The comparison keeps this callback from clearing a forced refresh that was started later.
    forced.whenDone([state = std::weak_ptr<State>(d), forced] {
        const auto d = state.lock();
        if (d && d->forcedRefresh == forced)
            d->forcedRefresh = {};
    });
    return forced.result();
}

void NetworkImSessionRepository::dispose()
{
    if (d->disposed)
        return;
    d->disposed = true;
    d->cached.reset();
    // A provisioning wait ends on the next turn of the event loop, not inside
    // the caller of dispose (usually a provider being torn down).
    QTimer::singleShot(0, [waits = d->waits]() mutable { waits.cancel(); });
}

} // namespace orvat
