#pragma once

#include "framework/async/shared_task.h"
#include "framework/state/provider.h"

namespace orvat {

// Completes once the host window has drawn its first frame (already complete
// when it has). The module root fills it from the host window; without one,
// as in a bare test container, the task is not valid and no frame comes.
inline const Provider<SharedTask<void>> firstFrameProvider([](Ref &) {
    return SharedTask<void>();
});

} // namespace orvat
