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

    explicit FakeSession(std::optional<AuthTokenSnapshot> initial = std::nullopt)
        : tokens(std::move(initial))
    {}

    // A new sign-in: new tokens and a new identity.
    void signIn(AuthTokenSnapshot snapshot)
    {
        tokens = std::move(snapshot);
        ++generation;
    }

    std::shared_ptr<CallbackAuthTokenStore> store()
    {
        CallbackAuthTokenStore::Callbacks c;
        c.sessionIdentity = [this] { return generation; };
        c.read = [this] { return tokens; };
        c.prepareRefresh = [this](AuthTokenSnapshot s) { return prepare(this, std::move(s)); };
        c.commitRefresh = [this](AuthTokenSnapshot previous, AuthTokenSnapshot next) {
            return commit(this, std::move(previous), std::move(next));
        };
        c.save = [this](AuthTokenSnapshot s) { return save(this, std::move(s)); };
        c.clear = [this] { return terminate(this); };
        return std::make_shared<CallbackAuthTokenStore>(std::move(c));
    }

private:
    static QCoro::Task<std::optional<QString>> prepare(FakeSession *self, AuthTokenSnapshot s)
    {
        if (!sameTokens(self->tokens, s))
            co_return std::nullopt;
        co_return self->refreshRequestId;
    }
    static QCoro::Task<bool> commit(FakeSession *self, AuthTokenSnapshot previous,
                                    AuthTokenSnapshot next)
    {
        if (!sameTokens(self->tokens, previous))
            co_return false;
        ++self->commits;
        self->tokens = std::move(next);
        co_return true;
    }
    static QCoro::Task<> save(FakeSession *self, AuthTokenSnapshot s)
    {
        self->tokens = std::move(s);
        co_return;
    }
    // The sign-out with the in-memory session cleared at once.
    static QCoro::Task<> terminate(FakeSession *self)
    {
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
