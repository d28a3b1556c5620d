/*
 * Computes what a group's pin banner shows and how it changes, without changing the boards and
 * states passed in: each function returns a new value for the caller to store. When a new pin
 * state arrives, previews are carried over by pin id, recalled pins are filtered out, and the
 * banner index is found again from the pin that was on show.
 */
#include "conversation_pin_state.h"

#include <QHash>
#include <algorithm>

namespace orvat {

int GroupPinBoard::displayedIndex() const
{
    const int n = count();
    // The stored index may be past the end after pins went away: with displayIndex 4 and 3 pins
    // this gives 2.
    return n == 0 ? 0 : std::clamp(displayIndex, 0, n - 1);
}

std::optional<GroupPinnedMessage> GroupPinBoard::displayed() const
{
    if (count() == 0)
        return std::nullopt;
    return state->items.at(displayedIndex());
}

std::optional<QString> pinPreviewOf(const ImMessage &message)
{
    if (message.kind != ImMessageKind::text)
        return std::nullopt;
    const QString text = message.text.trimmed();
    if (text.size() <= kPinPreviewLimit)
        return text;
    // The text has more than 120 units here, so both index 119 and index 120 exist. If they form a
    // surrogate pair, the cut moves to 119 units.
    int end = kPinPreviewLimit;
    // A pair cut in half would leave a lone high surrogate at the end.
    if (text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        --end;
    return text.left(end);
}

QString pinnedMessagePreview(const GroupPinnedMessage &pin)
{
    if (!pin.previewText.isEmpty())
        return pin.previewText;
    if (pin.messageKind == QLatin1String("image"))
        return QStringLiteral("[图片]");
    if (pin.messageKind == QLatin1String("voice"))
        return QStringLiteral("[语音]");
    if (pin.messageKind == QLatin1String("file"))
        return QStringLiteral("[文件]");
    return QStringLiteral("[消息]");
}

GroupMessagePinState withoutRecalledPins(const GroupMessagePinState &state,
                                         const QSet<QString> &recalledIds)
{
    if (recalledIds.isEmpty())
        return state;
    GroupMessagePinState kept = state;
    // The pin's id is trimmed before the lookup but the set is used as it is, so the ids in it
    // must already be trimmed.
    kept.items.removeIf([&recalledIds](const GroupPinnedMessage &pin) {
        return recalledIds.contains(pin.providerMessageId.trimmed());
    });
    return kept;
}

int pinIndexAfterReplacement(const GroupPinBoard &held, const GroupMessagePinState &next)
{
    // Compares pin ids, not positions: if the banner showed pin B at index 1 and the new order is
    // C, A, B, the result is 2.
    const std::optional<GroupPinnedMessage> shown = held.displayed();
    if (next.items.isEmpty() || !shown)
        return 0;
    for (int i = 0; i < next.items.size(); ++i) {
        if (next.items.at(i).id == shown->id)
            return i;
    }
    return 0;
}

GroupMessagePinState pinMutationDisplayState(const GroupMessagePinState &working,
                                             const GroupMessagePinState &result,
                                             const std::optional<QString> &pinnedMessageId,
                                             const std::optional<QString> &localPreview)
{
    QHash<QString, QString> known;
    for (const GroupPinnedMessage &pin : working.items)
        known.insert(pin.id, pin.previewText);
    const QString pinned = pinnedMessageId.value_or(QString()).trimmed();
    GroupMessagePinState shown = result;
    for (GroupPinnedMessage &pin : shown.items) {
        // The pin just made never takes an older known preview: without a local one it keeps what
        // the result carries. An empty pinned id matches no pin, which is how mergePinPreviews
        // switches this branch off.
        if (!pinned.isEmpty() && pin.providerMessageId.trimmed() == pinned) {
            if (localPreview)
                pin.previewText = *localPreview;
        } else if (const auto it = known.constFind(pin.id); it != known.cend()) {
            pin.previewText = *it;
        }
    }
    return shown;
}

GroupMessagePinState mergePinPreviews(const GroupMessagePinState &previous,
                                      const GroupMessagePinState &next)
{
    return pinMutationDisplayState(previous, next, std::nullopt, std::nullopt);
}

int nextPinIndex(int displayedIndex, int count)
{
    if (count <= 1)
        return 0;
    // With 3 pins, index 2 wraps to 0. A negative index counts as 0, so the next one is 1.
    return (std::max(displayedIndex, 0) + 1) % count;
}

} // namespace orvat
