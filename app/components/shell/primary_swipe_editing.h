#pragma once

namespace orvat {

// True while the keyboard focus is in a text field being edited: swipes
// then belong to the text, not to the tabs.
bool isPrimarySwipeEditing();

} // namespace orvat
