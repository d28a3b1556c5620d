#pragma once

#include "app/session/auth_token_snapshot.h"

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class DurableAuthTokenStore;

// Where the HTTP client reads and writes the session's tokens.
class AuthTokenStore
{
public:
    virtual ~AuthTokenStore() = default;

    virtual std::optional<AuthTokenSnapshot> read() const = 0;
    virtual QCoro::Task<> save(AuthTokenSnapshot snapshot) = 0;
    // Forgets the session; for the application this starts the sign-out.
    virtual QCoro::Task<> clear() = 0;

    // This store as a durable one, or null.
    virtual DurableAuthTokenStore *durable() { return nullptr; }
};

// A store backed by a session that knows its identity and guards refreshes:
// a refresh result is only taken for the session it started from.
class DurableAuthTokenStore : public AuthTokenStore
{
public:
    // Changes whenever the session's identity changes.
    virtual qint64 sessionIdentity() const = 0;
    // The request id to send with a refresh starting from `snapshot`; nothing
    // when the session no longer matches it.
    virtual QCoro::Task<std::optional<QString>> prepareRefresh(AuthTokenSnapshot snapshot) = 0;
    // True when `next` was taken for the still-current session of `previous`.
    virtual QCoro::Task<bool> commitRefresh(AuthTokenSnapshot previous, AuthTokenSnapshot next) = 0;

    DurableAuthTokenStore *durable() override { return this; }
};

// A durable store whose operations are callbacks, so the session store can be
// wired in without the HTTP client knowing it. Callbacks returning a task must
// not be capturing coroutine lambdas: call a free coroutine function instead.
class CallbackAuthTokenStore final : public DurableAuthTokenStore
{
public:
    struct Callbacks
    {
        std::function<qint64()> sessionIdentity;
        std::function<QCoro::Task<std::optional<QString>>(AuthTokenSnapshot)> prepareRefresh;
        std::function<QCoro::Task<bool>(AuthTokenSnapshot, AuthTokenSnapshot)> commitRefresh;
        std::function<std::optional<AuthTokenSnapshot>()> read;
        std::function<QCoro::Task<>(AuthTokenSnapshot)> save;
        std::function<QCoro::Task<>()> clear;
    };

    explicit CallbackAuthTokenStore(Callbacks callbacks);

    std::optional<AuthTokenSnapshot> read() const override;
    QCoro::Task<> save(AuthTokenSnapshot snapshot) override;
    QCoro::Task<> clear() override;
    qint64 sessionIdentity() const override;
    QCoro::Task<std::optional<QString>> prepareRefresh(AuthTokenSnapshot snapshot) override;
    QCoro::Task<bool> commitRefresh(AuthTokenSnapshot previous, AuthTokenSnapshot next) override;

private:
    Callbacks m_callbacks;
};

// True when both access tokens and both refresh tokens are equal; a missing
// first snapshot never matches.
bool sameTokens(const std::optional<AuthTokenSnapshot> &a, const AuthTokenSnapshot &b);

} // namespace orvat
