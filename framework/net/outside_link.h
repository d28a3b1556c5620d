#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace orvat {

// The one rule for a link that came from outside (a chat message, a banner,
// a creator's contact handle) before the desktop may open it: http or https,
// a host, no user information (in "https://官方.example@evil.example/" the
// real host is the part after the "@"), and a port, when one is named, from
// 1 to 65535. Callers that also want the service's own origin add
// ServiceOrigins::isAcceptedOrigin; the rule here is never loosened.
bool isOutsideWebLink(const QUrl &url);

// The text, trimmed and read strictly, as a link that passes isOutsideWebLink;
// nothing for anything else.
std::optional<QUrl> outsideWebLink(const QString &text);

} // namespace orvat
