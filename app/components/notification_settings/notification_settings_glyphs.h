#pragma once

#include <QColor>
#include <QIcon>

namespace orvat {

// The small line icons of the notification settings pages, drawn sharp at any
// pixel ratio.
enum class NotificationGlyph {
    warning, // a load that failed
    sync,    // saved, not yet synchronised
    sound,   // the in-app alert sound
    moon,    // quiet hours and categories
    device,  // this device's alerts
};

QIcon notificationGlyph(NotificationGlyph glyph, const QColor &color);

} // namespace orvat
