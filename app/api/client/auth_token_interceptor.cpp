/*
 * Attaches the access token to outgoing requests and repeats a request after its session has been
 * refreshed. onRequest stamps each request with the identity of the session it was sent under, if
 * the store has one; onError compares that stamp before a refresh and again before the repetition,
 * so that a request of one session is not repeated in another. The coordinator does the refreshing
 * and shares the token store with this class.
 */
#include "auth_token_interceptor.h"

#include "api_exception_mapper.h"
#include "http_client.h"

namespace orvat {

namespace {
QByteArray bearer(const QString &token)
{
    return "Bearer " + token.toUtf8();
}

QString accessTokenOf(const AuthTokenStore &store)
{
    const auto snapshot = store.read();
    return snapshot ? snapshot->accessToken : QString();
}

bool isRefreshPath(const HttpRequest &request)
{
    return request.path == SessionRefreshCoordinator::refreshPath();
}

// The status alone is not enough: a 401 whose body lacks a session code is passed on without a
// refresh.
bool isRecoverable(const HttpError &error)
{
    if (error.statusCode() != 401 || !error.response())
        return false;
    const auto code = envelope::code(error.response()->data);
    return code && ApiException::isSessionCode(*code);
}
} // namespace

// The first two members copy the arguments and the coordinator then moves from them, so
// m_coordinator must stay declared last.
AuthTokenInterceptor::AuthTokenInterceptor(std::weak_ptr<HttpClient> client,
                                           std::shared_ptr<AuthTokenStore> store,
                                           UserSnapshotCallback onUserSnapshot, Logger logger)
    : m_client(client)
    , m_store(store)
    , m_coordinator(std::make_shared<SessionRefreshCoordinator>(
          std::move(client), std::move(store), std::move(onUserSnapshot), std::move(logger)))
{}

HttpError AuthTokenInterceptor::sessionSwitched(HttpRequest request)
{
    return HttpError(HttpErrorKind::Cancelled, std::move(request), {},
                     QStringLiteral("登录会话已切换"));
}

// A request without a stamp, or a store without a durable identity, cannot be judged and counts as
// current.
bool AuthTokenInterceptor::outlivedSession(const HttpRequest &request) const
{
    const auto *durable = m_store->durable();
    if (!durable)
        return false;
    const auto sentUnder = request.extras.integer(extras::authIdentity());
    return sentUnder && *sentUnder != durable->sessionIdentity();
}

QCoro::Task<RequestAction> AuthTokenInterceptor::onRequest(HttpRequest request)
{
    // An existing stamp is kept, so a repetition still carries the identity of the first attempt.
    if (const auto *durable = m_store->durable();
        durable && !request.extras.contains(extras::authIdentity())) {
        request.extras.set(extras::authIdentity(), durable->sessionIdentity());
    }
    if (request.extras.isTrue(extras::anonymousLogin())) {
        request.headers.remove("Authorization");
        co_return RequestAction::next(std::move(request));
    }
    const QString token = accessTokenOf(*m_store);
    // A header already present is left alone, which lets a repetition keep the token that onError
    // gave it.
    if (!token.isEmpty() && !isRefreshPath(request) && !request.headers.contains("Authorization") &&
        request.targetsBaseOrigin()) {
        request.headers.set("Authorization", bearer(token));
    }
    co_return RequestAction::next(std::move(request));
}

QCoro::Task<ErrorAction> AuthTokenInterceptor::onError(HttpError error)
{
    // Checked first, so that a late failure from an old session cannot start a refresh of the
    // present one.
    if (outlivedSession(error.request()))
        co_return ErrorAction::next(sessionSwitched(error.request()));

    const HttpRequest &failed = error.request();
    // The retried mark limits each request to one repetition, and leaving out the refresh path
    // keeps a failed refresh from starting another.
    if (failed.extras.isTrue(extras::anonymousLogin()) || !isRecoverable(error) ||
        isRefreshPath(failed) || failed.extras.isTrue(extras::authRetried()) ||
        !failed.targetsBaseOrigin()) {
        co_return ErrorAction::next(std::move(error));
    }

    // A token other than the one this request carried means another request
    // already refreshed: repeat with the new one straight away.
    const QString current = accessTokenOf(*m_store);
    // If the request went out with token A and the store now holds B, "Bearer A" differs from
    // "Bearer B" and the refresh is skipped. An empty store is not stale, so it goes to the
    // coordinator.
    const bool stale =
        !current.isEmpty() && failed.headers.value("Authorization") != bearer(current);
    if (!stale) {
        // The local copy keeps the coordinator alive while the refresh is awaited.
        auto coordinator = m_coordinator;
        const SessionRefreshResult refreshed = co_await coordinator->refresh();
        // The caller gets the reason the refresh failed, attached to its own request and not to
        // the refresh request.
        if (refreshed.status == SessionRefreshStatus::unavailable && refreshed.error)
            co_return ErrorAction::next(refreshed.error->retargeted(error.request()));
        if (refreshed.status != SessionRefreshStatus::refreshed)
            co_return ErrorAction::next(std::move(error));
    }

    // Read again, since the refresh may have replaced or removed the tokens.
    const QString token = accessTokenOf(*m_store);
    if (token.isEmpty())
        co_return ErrorAction::next(std::move(error));
    // The account may have changed during the await; repeating now would send the old session's
    // request with the new session's token.
    if (outlivedSession(error.request()))
        co_return ErrorAction::next(sessionSwitched(error.request()));
    auto client = m_client.lock();
    // Once the client is gone nothing can repeat the request, so the original failure goes on.
    if (!client)
        co_return ErrorAction::next(std::move(error));

    HttpRequest again = error.request();
    again.extras.set(extras::authRetried(), true);
    again.headers.set("Authorization", bearer(token));
    std::optional<HttpError> repeatFailure;
    try {
        HttpResponse response = co_await client->fetch(std::move(again));
        co_return ErrorAction::resolve(std::move(response));
    } catch (const HttpError &e) {
        repeatFailure.emplace(e);
    }
    // The repetition already passed every interceptor; end with its failure.
    co_return ErrorAction::reject(std::move(*repeatFailure));
}

} // namespace orvat
