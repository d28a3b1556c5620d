#pragma once

#include "app/models/share/share_target.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

class ProviderContainer;

// The one entry of every "share" button: offers the channels the build has
// (shareCapabilitiesProvider) in the share sheet, creates the link once a
// channel is chosen and hands it to that channel. Nothing opens when no
// channel is offered. Completes when the chosen action has finished (a page
// it opens included) or the sheet was dismissed; never throws. Once the
// session identity changed, the context went or the sheet was dismissed,
// nothing further happens.
QCoro::Task<> showShareOptions(QWidget *context, ProviderContainer &container, ShareTarget target);

} // namespace orvat
