/*
 * Implements the token store by forwarding to a set of callbacks, so the store itself keeps no
 * tokens. The asynchronous methods return the callback's task as it is, without awaiting it.
 */
#include "auth_token_store.h"

namespace orvat {

CallbackAuthTokenStore::CallbackAuthTokenStore(Callbacks callbacks)
    : m_callbacks(std::move(callbacks))
{}

std::optional<AuthTokenSnapshot> CallbackAuthTokenStore::read() const
{
    return m_callbacks.read();
}

QCoro::Task<> CallbackAuthTokenStore::save(AuthTokenSnapshot snapshot)
{
    return m_callbacks.save(std::move(snapshot));
}

QCoro::Task<> CallbackAuthTokenStore::clear()
{
    return m_callbacks.clear();
}

qint64 CallbackAuthTokenStore::sessionIdentity() const
{
    return m_callbacks.sessionIdentity();
}

QCoro::Task<std::optional<QString>>
CallbackAuthTokenStore::prepareRefresh(AuthTokenSnapshot snapshot)
{
    return m_callbacks.prepareRefresh(std::move(snapshot));
}

// Both snapshots are handed over, so the callback can compare `previous` with what it holds before
// it accepts `next`.
QCoro::Task<bool> CallbackAuthTokenStore::commitRefresh(AuthTokenSnapshot previous,
                                                        AuthTokenSnapshot next)
{
    return m_callbacks.commitRefresh(std::move(previous), std::move(next));
}

// Both tokens must match; an absent `a` equals nothing.
bool sameTokens(const std::optional<AuthTokenSnapshot> &a, const AuthTokenSnapshot &b)
{
    return a && a->accessToken == b.accessToken && a->refreshToken == b.refreshToken;
}

} // namespace orvat
