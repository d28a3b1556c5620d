#pragma once

#include "app/models/share/share_link.h"
#include "framework/state/provider.h"

#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// Opens a share page for a created link and completes once it has closed.
using SharePageOpener = std::function<QCoro::Task<>(QWidget *context, ShareLink link)>;

// The pages the share sheet's chat and poster choices open. Both live above
// the components; until the app fills this seam there is nothing to open, and
// the app's wiring keeps those choices out of the sheet.
struct SharePageOpeners
{
    SharePageOpener inAppChat;
    SharePageOpener poster;
};

inline const Provider<SharePageOpeners> sharePageOpenersProvider([](Ref &) {
    return SharePageOpeners{};
});

} // namespace orvat
