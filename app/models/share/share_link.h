#pragma once

#include "framework/json/json.h"
#include "share_presentation.h"
#include "share_target.h"

#include <QString>

namespace orvat {

// One share link as the service hands it out.
struct ShareLink
{
    qint64 shareId = 0;
    // The public URL: the share origin, "/s/" and the share token.
    QString shareUrl;
    QString disclosureMode;
    SharePresentation presentation;
    ShareTarget appTarget;

    // The service shows this audience a placeholder only.
    bool restricted() const;
    // `shareUrl` is "/s/" and a token on `shareOrigin` (same scheme, host and
    // port), and both pass ServiceOrigins::isAcceptedOrigin. Only such a link
    // is copied or sent: the text is the service's, and users paste it anywhere.
    bool isOnShareOrigin(const QString &shareOrigin) const;

    // Lenient as the other share records. A restricted link keeps only the
    // presentation's title and author name, whatever else the service sent,
    // so no screen can show what the audience may not see.
    static ShareLink fromJson(const Json &json);
    // "restricted_placeholder"
    static QString restrictedMode();

    friend bool operator==(const ShareLink &, const ShareLink &) = default;
};

} // namespace orvat
