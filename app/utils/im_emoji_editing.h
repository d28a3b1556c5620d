#pragma once

#include "text_editing_value.h"

namespace orvat {

// Emoji-aware editing of the chat composer. Both helpers act on whole
// user-perceived characters (extended grapheme clusters): a caret or selection
// bound that falls inside a surrogate pair, a joiner sequence, a flag or a
// keycap is moved to the cluster's edge first. A selection that is negative or
// beyond the text acts at the end of the text.

// Replaces the selection with `emoji`; the caret lands behind it.
TextEditingValue replaceImEmojiSelection(const TextEditingValue &value, const QString &emoji);

// Removes the selection, or the whole character before the caret; returns
// `value` unchanged when the caret is at the start and nothing is selected.
TextEditingValue deleteImEmojiSelection(const TextEditingValue &value);

} // namespace orvat
