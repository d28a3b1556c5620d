#pragma once

#include "app/utils/chat_message_links.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace orvat {

// A share link in chat text: the API host's origin, "/s/" and a share token.
struct ChatShareReference
{
    ChatMessageLink link;
    QString token; // 43 characters of [A-Za-z0-9_-]

    // The reference when `link` is an https share link on `apiOrigin` (no
    // user, query or fragment, the token as the whole rest of the path);
    // otherwise nothing. `apiOrigin` itself must be https.
    static std::optional<ChatShareReference> fromLink(const ChatMessageLink &link,
                                                      const QString &apiOrigin);
    // The same against the API host this build talks to.
    static std::optional<ChatShareReference> fromLink(const ChatMessageLink &link);

    friend bool operator==(const ChatShareReference &, const ChatShareReference &) = default;
};

// "^[A-Za-z0-9_-]{43}$"
bool isChatShareToken(const QString &token);
// Same scheme, host and (effective) port.
bool isSameWebOrigin(const QUrl &a, const QUrl &b);

} // namespace orvat
