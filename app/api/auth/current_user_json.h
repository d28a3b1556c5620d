#pragma once

#include "framework/json/json.h"

namespace orvat {

// GET /me answers with the profile and the creator state nested; the current
// user is the flat form OVUser reads. A missing or non-object `profile`
// fails with "响应 data 必须是 JSON 对象".
Json currentUserJsonFromMe(const Json &data);

} // namespace orvat
