/*
 * Lets a coroutine wait for a result that a callback delivers later. The first succeed() or fail()
 * stores its outcome and resumes the waiter from within that call. The state has room for a single
 * handle, so only one wait may be pending at a time.
 */
#include "authorization_code_settlement.h"

#include <utility>

namespace orvat {

struct AuthorizationCodeSettlement::Awaiter
{
    std::shared_ptr<State> state;

    bool await_ready() const { return state->code || state->failure; }
    void await_suspend(std::coroutine_handle<> handle) { state->waiting = handle; }
    QString await_resume() const
    {
        if (state->failure)
            throw ThirdPartyAuthException(*state->failure);
        return *state->code;
    }
};

AuthorizationCodeSettlement::AuthorizationCodeSettlement()
    : m_state(std::make_shared<State>())
{}

bool AuthorizationCodeSettlement::isSettled() const
{
    return m_state->code || m_state->failure;
}

void AuthorizationCodeSettlement::succeed(const QString &code)
{
    if (isSettled())
        return;
    m_state->code = code;
    settle();
}

void AuthorizationCodeSettlement::fail(const QString &message)
{
    if (isSettled())
        return;
    m_state->failure = message;
    settle();
}

QCoro::Task<QString> AuthorizationCodeSettlement::code() const
{
    return await(m_state);
}

QCoro::Task<QString> AuthorizationCodeSettlement::await(std::shared_ptr<State> state)
{
    // The coroutine shares ownership of the state, so a pending wait does not need the settlement
    // object to stay alive.
    Awaiter awaiter{std::move(state)};
    co_return co_await awaiter;
}

void AuthorizationCodeSettlement::settle()
{
    // The handle is cleared before it is resumed, so it cannot be resumed twice. With nobody
    // waiting, the stored outcome makes a later await_ready() return true.
    if (auto waiting = std::exchange(m_state->waiting, {}))
        waiting.resume();
}

} // namespace orvat
