#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// The one argument `sorvane` takes: a share link, as the service hands them
// out. Nothing else passes, so what reaches the app from a command line or
// from another start is only ever such a link.
//
// A link passes when it is on `shareOrigin` (same scheme, host and port) and
// that origin is https on port 443, or http(s) on a loopback host (a local
// build against the stand-in); it carries no user information, query or
// fragment; and its path is "/s/" followed by exactly 43 characters of
// [A-Za-z0-9_-]. The answer is the link rebuilt from the origin and the token.
std::optional<QString> parseShareLink(const QString &text, const QString &shareOrigin);

// The arguments after the program name (Qt's own options already taken out):
// exactly one, and it a share link; anything else is nothing.
std::optional<QString> shareLinkArgument(const QStringList &arguments, const QString &shareOrigin);

// The origin of this build's API base URL, where share links live.
QString builtShareOrigin();

// Links are short; anything longer is refused unread.
inline constexpr int kShareLinkMaxLength = 2048;

} // namespace orvat
