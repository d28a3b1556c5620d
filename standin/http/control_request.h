#pragma once

#include "http/json_body.h"
#include "account/user_store.h"

namespace orvat::standin {

struct EndpointContext;

// The account a control request names by its phone number; 404 "没有手机号为
// … 的账号" when there is none.
UserRecord controlAccount(const EndpointContext &m, const QString &phone);
// The same for the phone number in the body's field `key`.
UserRecord controlAccount(const EndpointContext &m, const Json &body, const char *key);

} // namespace orvat::standin
