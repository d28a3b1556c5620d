#pragma once

#include "framework/state/provider.h"

namespace orvat {

// Whether the environment badge shows over the app. Never stored: every
// start begins without it, and once enabled it stays until hidden.
class EnvironmentBadgeState : public Notifier<bool>
{
public:
    void enable() { setState(true); }
    void hide() { setState(false); }

protected:
    bool build() override { return false; }
};

inline const NotifierProvider<EnvironmentBadgeState> environmentBadgeProvider;

} // namespace orvat
