/*
 * Carries one answer from whoever holds a MethodReply to the Deliver function given at
 * construction. Copies share one State, so the answered flag holds across them and only the first
 * answer gets through. Destroying the last copy unanswered delivers an error from State's
 * destructor.
 */
#include "method_reply.h"

namespace orvat {

struct MethodReply::State
{
    Deliver deliver;
    bool answered = false;

    ~State()
    {
        if (!answered && deliver) {
            deliver(MethodResult::error(
                {QStringLiteral("no_reply"),
                 QStringLiteral("The plug-in dropped the call without answering"),
                 {}}));
        }
    }
};

MethodReply::MethodReply(Deliver deliver)
    : m_state(std::make_shared<State>())
{
    m_state->deliver = std::move(deliver);
}

void MethodReply::success(QVariant value) const
{
    answer(MethodResult::success(std::move(value)));
}

void MethodReply::error(const QString &code, const QString &message, QVariant details) const
{
    answer(MethodResult::error({code, message, std::move(details)}));
}

void MethodReply::notImplemented() const
{
    answer(MethodResult::notImplemented());
}

void MethodReply::answer(MethodResult result) const
{
    if (m_state->answered)
        return;
    // Set before delivering, so an answer made from inside deliver already finds the call closed.
    m_state->answered = true;
    if (m_state->deliver)
        m_state->deliver(std::move(result));
}

bool MethodReply::answered() const
{
    return m_state->answered;
}

} // namespace orvat
