/*
 * Shares one cancellation state between token copies and runs the stored callbacks on the first
 * cancel or time-out, in the order they were registered.
 */
#include "cancellation_token.h"

#include <map>

namespace orvat {

struct CancellationToken::State
{
    CancellationReason reason = CancellationReason::None;
    int nextId = 1;
    std::map<int, Callback> callbacks;
};

CancellationToken::CancellationToken()
    : m_state(std::make_shared<State>())
{}

void CancellationToken::cancel()
{
    trigger(CancellationReason::Cancelled);
}

void CancellationToken::timeOut()
{
    trigger(CancellationReason::TimedOut);
}

void CancellationToken::trigger(CancellationReason reason)
{
    if (m_state->reason != CancellationReason::None)
        return;
    // Set first, so a callback that cancels again or registers another finds the token already
    // cancelled.
    m_state->reason = reason;
    // Moved out because a callback may call removeCallback, as a resumed sleep does, and must not
    // erase from the map being walked.
    auto callbacks = std::move(m_state->callbacks);
    m_state->callbacks.clear();
    for (auto &[id, cb] : callbacks)
        cb(reason);
}

bool CancellationToken::isCancelled() const
{
    return m_state->reason != CancellationReason::None;
}

CancellationReason CancellationToken::reason() const
{
    return m_state->reason;
}

void CancellationToken::throwIfCancelled() const
{
    if (isCancelled())
        throw CancelledException(m_state->reason);
}

int CancellationToken::onCancel(Callback callback) const
{
    if (isCancelled()) {
        callback(m_state->reason);
        // Stored ids start at 1, so removing 0 does nothing.
        return 0;
    }
    const int id = m_state->nextId++;
    m_state->callbacks.emplace(id, std::move(callback));
    return id;
}

void CancellationToken::removeCallback(int id) const
{
    m_state->callbacks.erase(id);
}

} // namespace orvat
