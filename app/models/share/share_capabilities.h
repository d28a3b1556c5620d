#pragma once

#include <QString>

namespace orvat {

// The share channels this build offers.
struct ShareCapabilities
{
    bool copyLink = false;
    bool wechat = false;
    bool douyin = false;
    bool inAppChat = false;
    bool poster = false;

    // Copy, WeChat, in-app chat or poster: Douyin alone offers no sheet.
    bool anyShareChannel() const { return copyLink || wechat || inAppChat || poster; }

    // The flags for a share origin: copy, chat and poster when the origin,
    // trimmed, passes ServiceOrigins::isAcceptedOrigin; every flag off
    // otherwise. WeChat and Douyin have no SDK on this desktop build.
    static ShareCapabilities forShareOrigin(const QString &origin);
    // For the build's share origin (the API origin). Pure, no I/O.
    static ShareCapabilities current();

    friend bool operator==(const ShareCapabilities &, const ShareCapabilities &) = default;
};

} // namespace orvat
