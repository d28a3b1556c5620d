/*
 * Trades the stored refresh token for a new token pair and writes the pair back only while the
 * store still holds the tokens the exchange began with. A call goes through the shared flight into
 * one run, which takes a snapshot of the store, gets a request id, posts both, sorts the reply
 * into a status, and then saves, clears or leaves the store. The snapshot is compared again after
 * suspensions, because the session may change in the meantime. Standard exceptions during a run
 * come back as an unavailable result.
 */
#include "session_refresh_coordinator.h"

#include "api_exception_mapper.h"
#include "app/core/json/api_decoders.h"
#include "framework/json/json.h"
#include "http_client.h"
#include "request_ids.h"

namespace orvat {

namespace {
QString restoreFailedText()
{
    return QStringLiteral("登录状态暂时无法恢复，请稍后重试");
}

// Without an envelope code nothing counts as a refusal, so a bare 401 keeps the session. A 403
// refuses only with 40302; with another code it ends as unavailable.
bool isRefusal(int status, std::optional<qint64> code)
{
    if (!code)
        return false;
    return (status == 401 && ApiException::isSessionCode(*code)) ||
           (status == 403 && *code == 40302);
}

SessionRefreshResult result(SessionRefreshStatus status)
{
    return SessionRefreshResult{status, std::nullopt};
}

SessionRefreshResult unavailable(HttpError error)
{
    return SessionRefreshResult{SessionRefreshStatus::unavailable, std::move(error)};
}

HttpError restoreFailed(HttpRequest request)
{
    return HttpError(HttpErrorKind::ConnectionError, std::move(request), {}, restoreFailedText());
}

// Stands in for the real request in error results. The client may be null, because its weak
// pointer can expire; the base URL then keeps its default.
HttpRequest refreshRequestFor(const HttpClient *client)
{
    HttpRequest r;
    r.method = "POST";
    r.path = SessionRefreshCoordinator::refreshPath();
    if (client)
        r.baseUrl = client->options().baseUrl;
    return r;
}

// The new snapshot from a successful reply body; FormatException when malformed.
std::pair<AuthTokenSnapshot, std::optional<nlohmann::json>> readTokens(const nlohmann::json &body,
                                                                       const AuthTokenSnapshot &old)
{
    // A body without `data` becomes JSON null, so one object check covers every malformed shape.
    // The result is held by value because the conditional makes a temporary that dies with this
    // statement.
    const nlohmann::json data = ApiDecoders::object(
        body.is_object() && body.contains("data") ? body.at("data") : nlohmann::json());
    // Absent and non-string values both read as empty, so the check below also catches a token of
    // the wrong type.
    const auto text = [&](const nlohmann::json &object, const char *key) -> QString {
        const auto it = object.find(key);
        if (it == object.end() || !it->is_string())
            return {};
        return toQString(it->get<std::string>());
    };
    AuthTokenSnapshot next;
    next.accessToken = text(data, "access_token");
    next.refreshToken = text(data, "refresh_token");
    // Both tokens are required: with an empty refresh token saved, each later refresh would stop
    // at its first check.
    if (next.accessToken.isEmpty() || next.refreshToken.isEmpty())
        throw FormatException(QStringLiteral("Missing credentials"));
    std::optional<nlohmann::json> user;
    if (const auto it = data.find("user"); it != data.end() && it->is_object())
        user = *it;
    // A reply that is silent about the next step, or sends null, keeps the old one. The user id is
    // carried over in the same way unless the reply names one.
    const auto stepIt = data.find("next_step");
    next.nextStep =
        stepIt != data.end() && !stepIt->is_null() ? jsonValueText(*stepIt) : old.nextStep;
    next.userId = old.userId;
    if (user) {
        if (const auto idIt = user->find("id"); idIt != user->end() && !idIt->is_null())
            next.userId = jsonValueText(*idIt);
    }
    return {next, user};
}
} // namespace

// The coroutines are static and take the shared pointer by value, so their frames keep the
// coordinator alive while suspended, even if its owner lets go.
struct SessionRefreshRun
{
    using Self = std::shared_ptr<SessionRefreshCoordinator>;

    static QCoro::Task<SessionRefreshResult> run(Self self)
    {
        SessionRefreshResult outcome;
        try {
            outcome = co_await refresh(self);
        } catch (const std::exception &) {
            // The session store failed under us; the refresh could not be completed.
            auto client = self->m_client.lock();
            outcome = unavailable(restoreFailed(refreshRequestFor(client.get())));
        }
        // The line carries only the status name and the HTTP status, which is 0 when the outcome
        // has no error.
        self->m_logger.log(QStringLiteral("auth.recovery"),
                           QStringLiteral("refresh_result status=%1 http=%2")
                               .arg(sessionRefreshStatusName(outcome.status))
                               .arg(outcome.error ? outcome.error->statusCode() : 0));
        co_return outcome;
    }

    static QCoro::Task<SessionRefreshResult> refresh(Self self)
    {
        const auto store = self->m_store;
        const auto snapshot = store->read();
        if (!snapshot || snapshot->refreshToken.isEmpty())
            co_return result(SessionRefreshStatus::superseded);

        std::optional<QString> requestId;
        // A durable store supplies the request id itself and may decline with none. Otherwise the
        // id lives in memory: token A gets an id, a retry with A after a lost reply sends the same
        // id, and a later token B gets a new one.
        if (auto *durable = store->durable()) {
            requestId = co_await durable->prepareRefresh(*snapshot);
        } else {
            if (snapshot->refreshToken != self->m_lastRefreshToken) {
                self->m_lastRefreshToken = snapshot->refreshToken;
                self->m_lastRequestId = RequestIds::next();
            }
            requestId = self->m_lastRequestId;
        }
        // Preparing the id may have suspended, so the store is read again before a token of a
        // replaced session is sent.
        if (!requestId || !sameTokens(store->read(), *snapshot))
            co_return result(SessionRefreshStatus::superseded);

        // This strong reference keeps the client alive through the request. If it is already gone,
        // nothing is sent.
        auto client = self->m_client.lock();
        if (!client)
            co_return result(SessionRefreshStatus::superseded);

        HttpCallArgs args;
        args.options.method = "POST";
        nlohmann::ordered_json body;
        body["refresh_request_id"] = toStdString(*requestId);
        body["refresh_token"] = toStdString(snapshot->refreshToken);
        args.data = std::move(body);

        std::optional<HttpResponse> response;
        // The error is stored and handled after the catch block because C++ forbids co_await
        // inside a handler, and a refusal has to await invalidate().
        std::optional<HttpError> failure;
        try {
            response.emplace(
                co_await client->request(SessionRefreshCoordinator::refreshPath(), args));
        } catch (const HttpError &e) {
            failure.emplace(e);
        }

        if (failure) {
            const int status = failure->statusCode();
            const auto code =
                failure->response() ? envelope::code(failure->response()->data) : std::nullopt;
            if (isRefusal(status, code))
                co_return co_await invalidate(self, *snapshot);
            // No response, or a status such as 503, passes the original error on. Other statuses,
            // such as 400 without a refusal, get the general restore text.
            if (!failure->response() || status >= 500)
                co_return unavailable(std::move(*failure));
            co_return unavailable(restoreFailed(failure->request()));
        }

        // A refusal can also arrive in a reply that raised no HttpError; here the envelope code
        // decides without the status. Only code 0 goes on to the tokens.
        const auto code = envelope::code(response->data);
        if (code && (ApiException::isSessionCode(*code) || *code == 40302))
            co_return co_await invalidate(self, *snapshot);
        if (!code || *code != 0)
            co_return unavailable(restoreFailed(response->request));

        std::pair<AuthTokenSnapshot, std::optional<nlohmann::json>> read;
        try {
            read = readTokens(response->data, *snapshot);
        } catch (const std::exception &) {
            co_return unavailable(restoreFailed(refreshRequestFor(client.get())));
        }
        const auto &[next, user] = read;

        // A durable store gets both old and new tokens and reports whether the commit took place.
        // For other stores the comparison comes right before save(), with no suspension between
        // them.
        if (auto *durable = store->durable()) {
            if (!co_await durable->commitRefresh(*snapshot, next))
                co_return result(SessionRefreshStatus::superseded);
        } else {
            if (!sameTokens(store->read(), *snapshot))
                co_return result(SessionRefreshStatus::superseded);
            co_await store->save(next);
        }

        if (user && self->m_onUserSnapshot) {
            try {
                self->m_onUserSnapshot(*user);
            } catch (...) {
                // The user cache is a convenience; the refresh itself succeeded.
            }
        }
        co_return result(SessionRefreshStatus::refreshed);
    }

    // The comparison protects a newer session: if the user signs in again while the refusal is on
    // its way, the store holds other tokens and is not cleared.
    static QCoro::Task<SessionRefreshResult> invalidate(Self self, AuthTokenSnapshot old)
    {
        if (!sameTokens(self->m_store->read(), old))
            co_return result(SessionRefreshStatus::superseded);
        co_await self->m_store->clear();
        co_return result(SessionRefreshStatus::invalid);
    }
};

QString sessionRefreshStatusName(SessionRefreshStatus status)
{
    switch (status) {
    case SessionRefreshStatus::refreshed:
        return QStringLiteral("refreshed");
    case SessionRefreshStatus::unavailable:
        return QStringLiteral("unavailable");
    case SessionRefreshStatus::invalid:
        return QStringLiteral("invalid");
    case SessionRefreshStatus::superseded:
        return QStringLiteral("superseded");
    }
    return QStringLiteral("superseded");
}

SessionRefreshCoordinator::SessionRefreshCoordinator(std::weak_ptr<HttpClient> client,
                                                     std::shared_ptr<AuthTokenStore> store,
                                                     UserSnapshotCallback onUserSnapshot,
                                                     Logger logger)
    : m_client(std::move(client))
    , m_store(std::move(store))
    , m_onUserSnapshot(std::move(onUserSnapshot))
    , m_logger(std::move(logger))
{}

// The object must be owned by a shared_ptr, or shared_from_this() throws. The captured pointer
// then passes that ownership on to the run.
QCoro::Task<SessionRefreshResult> SessionRefreshCoordinator::refresh()
{
    auto self = shared_from_this();
    return m_flight.start([self] { return SessionRefreshRun::run(self); }).result();
}

} // namespace orvat
