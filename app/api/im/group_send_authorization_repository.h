#pragma once

#include "app/core/errors/format_exception.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace orvat {

// Whether new messages of a chat group ask for read receipts.
class GroupSendAuthorizationRepository
{
public:
    virtual ~GroupSendAuthorizationRepository() = default;

    // Throws FormatException "Invalid group identity" at once, before any
    // request, for a chat group id below 1 or a blank provider group id;
    // otherwise the answer fails with ApiException.
    virtual QCoro::Task<bool> readReceiptsEnabled(qint64 chatGroupId, QString providerGroupId) = 0;
};

} // namespace orvat
