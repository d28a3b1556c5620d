#pragma once

#include "im_message.h"

namespace orvat {

// A message that may ring or notify at all: somebody else's, in a known
// conversation, with an id, visible, of an ordinary content kind.
bool isIncomingMessageSoundCandidate(const ImMessage &message);

} // namespace orvat
