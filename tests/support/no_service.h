#pragma once

#include <QString>

namespace orvat::test {

// An API base no service listens on: every request is refused at once, as
// when the service is down. For worlds whose pages send requests the test
// does not answer (the built-in base may have a stand-in behind it).
inline QString noServiceApiBaseUrl()
{
    return QStringLiteral("http://127.0.0.1:1/api/v1");
}

} // namespace orvat::test
