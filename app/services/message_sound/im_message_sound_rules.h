#pragma once

#include "app/models/im/im_incoming_message_alert.h"
#include "app/models/im/im_message.h"
#include "app/models/notification/push_preference.h"

#include <QDateTime>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class Ref;

// The rules that decide whether an incoming message may alert now: the alert
// sounds and the desktop notifications both follow them.

// Quiet hours at `now`: all day, or a scheduled window (across midnight when
// it starts after it ends) in the preference's time zone. A window without
// bounds or with equal bounds, or a zone this system does not know, counts
// as quiet.
bool isMessageSoundQuietTime(const PushPreference &preference, const QDateTime &now);

// With what is loaded right now: the quiet hours known and not quiet, the
// group-message switch on for a group message, and the conversation known to
// be not muted. Anything loading or failed answers false.
bool incomingMessageAlertAllowedNow(const Ref &ref, const ImMessage &message,
                                    std::optional<QDateTime> now = std::nullopt);

// Waits for the quiet hours and the conversation's mute state (3 seconds
// each), keeping both loaded while it waits, then answers
// incomingMessageAlertAllowedNow. A load that fails or takes longer fails the call.
QCoro::Task<bool> allowIncomingMessageAlert(Ref ref, ImMessagePtr message);

// The new-message sound switch as loaded: false while loading or failed.
bool messageSoundSwitchOn(const Ref &ref);

} // namespace orvat
