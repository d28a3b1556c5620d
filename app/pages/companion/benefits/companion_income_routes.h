#pragma once

#include "app/constants/routes/app_routes.h"

#include <QString>

namespace orvat {

// The recipients page; `pick` opens it to choose one for a withdrawal.
inline QString companionRecipientsLocation(bool pick)
{
    return AppRoutes::companionRecipients + (pick ? QStringLiteral("?pick=1") : QString());
}

// The withdrawal application.
inline QString companionWithdrawalLocation()
{
    return AppRoutes::companionWithdrawal;
}

} // namespace orvat
