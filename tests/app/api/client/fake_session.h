#pragma once

// A stand-in for the session store, wired into CallbackAuthTokenStore the
// way the application wires the real one.

#include "app/api/client/auth_token_store.h"

#include <memory>

namespace orvat::test {

class FakeSession
{
public:
    std::optional<AuthTokenSnapshot> tokens;
    qint64 generation = 1;
    QString refreshRequestId = QStringLiteral("refresh-id-1");
    int terminations = 0;
    int commits = 0;

    FakeSession(const FakeSession &) = delete;
    FakeSession &operator=(const FakeSession &) = delete;
    explicit FakeSession(std::optional<AuthTokenSnapshot> initial = std::nullopt)
        : tokens(std::move(initial))
    {}

    // A new sign-in: new tokens and a new identity.
    void signIn(AuthTokenSnapshot snapshot)
    {
        tokens = std::move(snapshot);
        ++generation;
    }

    // The store may outlive this session: a request of one test can end
    // while the next runs. Its callbacks then see a signed-out session.
    std::shared_ptr<CallbackAuthTokenStore> store()
    {
        const std::weak_ptr<bool> alive = m_alive;
        CallbackAuthTokenStore::Callbacks c;
        c.sessionIdentity = [this, alive] { return alive.expired() ? qint64(-1) : generation; };
        c.read = [this, alive] {
            return alive.expired() ? std::optional<AuthTokenSnapshot>() : tokens;
        };
        c.prepareRefresh = [this, alive](AuthTokenSnapshot s) {
            return prepare(alive.expired() ? nullptr : this, std::move(s));
        };
        c.commitRefresh = [this, alive](AuthTokenSnapshot previous, AuthTokenSnapshot next) {
            return commit(alive.expired() ? nullptr : this, std::move(previous), std::move(next));
        };
        c.save = [this, alive](AuthTokenSnapshot s) {
            return save(alive.expired() ? nullptr : this, std::move(s));
        };
        c.clear = [this, alive] { return terminate(alive.expired() ? nullptr : this); };
        return std::make_shared<CallbackAuthTokenStore>(std::move(c));
    }

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    static QCoro::Task<std::optional<QString>> prepare(FakeSession *self, AuthTokenSnapshot s)
    {
        if (!self || !sameTokens(self->tokens, s))
            co_return std::nullopt;
        co_return self->refreshRequestId;
    }
    static QCoro::Task<bool> commit(FakeSession *self, AuthTokenSnapshot previous,
                                    AuthTokenSnapshot next)
    {
        if (!self || !sameTokens(self->tokens, previous))
            co_return false;
        ++self->commits;
        self->tokens = std::move(next);
        co_return true;
    }
    static QCoro::Task<> save(FakeSession *self, AuthTokenSnapshot s)
    {
        if (self)
            self->tokens = std::move(s);
        co_return;
    }
    // The sign-out with the in-memory session cleared at once.
    static QCoro::Task<> terminate(FakeSession *self)
    {
        if (!self)
            co_return;
        ++self->terminations;
        self->tokens.reset();
        ++self->generation;
        co_return;
    }
};

inline AuthTokenSnapshot tokensOf(const char *access, const char *refresh, const char *user = "42")
{
    return AuthTokenSnapshot{QString::fromLatin1(access), QString::fromLatin1(refresh),
                             AuthTokenSnapshot::defaultNextStep(), QString::fromLatin1(user)};
}

} // namespace orvat::test
