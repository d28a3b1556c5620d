#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace orvat {

// Build-time configuration. There is no runtime settings file: every value
// here is fixed when the application is built.
class AppConfig
{
public:
    // "https://" + API host + "/api/v1"; the base of every relative REST path.
    static QString apiBaseUrl();
    // The public web site: share links and legal pages.
    static QString publicWebBaseUrl();
    static QString appVersion();  // "X-App-Version"
    static QString channel();     // "X-App-Channel", sent only when not blank
    static QString platform();    // "X-Platform"
    static QString environment(); // storage scopes and legal identities
    static QString networkTimeoutText();
    // The IM service's WebSocket ("ws://..."); empty when this build has none.
    static QString imServiceUrl();

    // The connect, send and receive limit; nothing means no limit.
    static std::optional<std::chrono::milliseconds> networkTimeout();
    // The longest a REST reply may take from the request sent to its last
    // byte, however lively: two minutes.
    static std::chrono::milliseconds replyDeadline();
    // Trimmed integer milliseconds; anything unparsable or not positive is no limit.
    static std::optional<std::chrono::milliseconds> parseNetworkTimeout(const QString &text);
};

} // namespace orvat
