#pragma once

#include <functional>

class QAbstractButton;

namespace orvat {

// The keys of an entry of the message action grid: Return and Enter press it
// as Space does, Escape closes the grid. The chat behind the grid never sees
// them (its Escape would leave the chat), not even as a window shortcut.
void watchActionGridKeys(QAbstractButton *entry, std::function<void()> close);

} // namespace orvat
