#pragma once

#include "app/models/appearance/appearance_snapshot.h"

namespace orvat {

struct AppearanceSuccessText
{
    QString title;
    QString message;
    friend bool operator==(const AppearanceSuccessText &, const AppearanceSuccessText &) = default;
};

// What the success dialog says after an apply: `requested` is the draft
// that was applied, `savedBefore` the preferences before it, `after` the
// snapshot now and `confirmed` whether it is known to match the service.
AppearanceSuccessText appearanceSuccessText(bool theme, const AppearanceValues &requested,
                                            const AppearanceValues &savedBefore,
                                            const AppearanceSnapshot &after, bool confirmed);

} // namespace orvat
