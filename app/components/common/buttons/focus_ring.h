#pragma once

class QFocusEvent;

namespace orvat {

// What a focus change does to a keyboard focus ring: focus from Tab, Backtab
// or a shortcut shows it; a click or a programmatic change hides it; the
// window or a popup taking focus for a while leaves it as it was, so the ring
// is still there when the user comes back.
enum class FocusRingChange { Show, Hide, Keep };

FocusRingChange focusRingChange(const QFocusEvent &event);

// `current` after `event`.
bool focusRingAfter(const QFocusEvent &event, bool current);

} // namespace orvat
