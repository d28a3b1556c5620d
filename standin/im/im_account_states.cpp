/*
 * Stores only states other than active: setting an account active drops its entry, and looking up
 * an account without one yields the default state, active with no delay.
 */
#include "im_account_states.h"

namespace orvat::standin {

bool ImAccountStates::isAccountStatus(const QString &status)
{
    return status == QLatin1String("active") || status == QLatin1String("provisioning") ||
           status == QLatin1String("failed");
}

ImAccountState ImAccountStates::of(qint64 userId) const
{
    return m_states.value(userId);
}

void ImAccountStates::set(qint64 userId, const ImAccountState &state)
{
    if (state.isActive())
        m_states.remove(userId);
    else
        m_states.insert(userId, state);
}

} // namespace orvat::standin
