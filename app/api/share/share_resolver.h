#pragma once

#include "app/api/client/network_client.h"
#include "app/models/share/share_target.h"

#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// The public share resolver lives on the API host outside the "/api/v1"
// base: "/api/public/v1/shares/" and the token percent-encoded as one path
// segment, on the scheme, host and port of `apiBaseUrl`.
QString shareResolverUrl(const QString &apiBaseUrl, const QString &token);

// What a share token opens. Fails with ApiException; with FormatException
// "share target unavailable" unless the share's status is "available"; with
// the object decoder's error when `data` or its "app_target" is no object.
QCoro::Task<ShareTarget> resolveShareTarget(std::shared_ptr<NetworkClient> client, QString token);

} // namespace orvat
