#pragma once

#include "app/models/chat_group/group_message_pin.h"
#include "app/models/im/im_message.h"

#include <QSet>
#include <QString>
#include <optional>

namespace orvat {

// What the chat page of a group holds of its pinned messages.
struct GroupPinBoard
{
    // The pins as last accepted; recalled ones already left out.
    std::optional<GroupMessagePinState> state;
    // Which pin the banner shows; read through displayedIndex().
    int displayIndex = 0;
    // A pin, unpin or unpin-all request runs: no other is offered meanwhile.
    bool mutationRunning = false;
    bool unpinAllDialogShown = false;
    bool listOpen = false;
    // Provider message ids being fetched to jump to them.
    QSet<QString> locating;

    int count() const { return state ? int(state->items.size()) : 0; }
    // The display index clamped to the pins there are (0 without any).
    int displayedIndex() const;
    std::optional<GroupPinnedMessage> displayed() const;
};

// The longest text the service keeps as a pin's preview, in UTF-16 units.
inline constexpr int kPinPreviewLimit = 120;

// The preview sent with a new pin: the trimmed text of a text message, cut
// to at most 120 UTF-16 units without splitting a surrogate pair (no
// ellipsis); nothing for other kinds.
std::optional<QString> pinPreviewOf(const ImMessage &message);

// What a pin shows: its preview, else a label for its kind.
QString pinnedMessagePreview(const GroupPinnedMessage &pin);

// The state without the pins of recalled messages; pinVersion kept.
GroupMessagePinState withoutRecalledPins(const GroupMessagePinState &state,
                                         const QSet<QString> &recalledIds);

// Where the banner stays when `next` replaces the held pins: on the pin it
// showed (matched by pin id), else on the first.
int pinIndexAfterReplacement(const GroupPinBoard &held, const GroupMessagePinState &next);

// The service's answer may lack previews the page knows: each pin of `next`
// takes the preview of the pin with its id in `previous` when there is one.
GroupMessagePinState mergePinPreviews(const GroupMessagePinState &previous,
                                      const GroupMessagePinState &next);

// The state to show after a pin change. As mergePinPreviews, except that the
// pin of the message just pinned (`pinnedMessageId`) takes `localPreview`
// when there is one.
GroupMessagePinState pinMutationDisplayState(const GroupMessagePinState &working,
                                             const GroupMessagePinState &result,
                                             const std::optional<QString> &pinnedMessageId,
                                             const std::optional<QString> &localPreview);

// The pin a tap on the banner moves to: the next one, wrapping; the only one
// when there is one.
int nextPinIndex(int displayedIndex, int count);

} // namespace orvat
