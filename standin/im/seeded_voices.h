#pragma once

#include "framework/json/json.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace orvat {
class ImSimService;
}

namespace orvat::standin {

class World;

// Voice audio of the demo, made here as no client can record: short beeps
// near 600 Hz with pauses, mono 16 kHz. `seconds` is clamped to 1..60.
enum class SeededVoiceFormat { aac, mp3 };

// ADTS AAC-LC frames (an ".aac" file), under 1 KB for a few seconds.
QByteArray seededAacVoice(int seconds);
// MPEG-2 Layer III frames at 8 kbit/s (an ".mp3" file), about 1 KB a second.
QByteArray seededMp3Voice(int seconds);
QByteArray seededVoice(SeededVoiceFormat format, int seconds);

// Sends a voice message of `seconds` from one IM user to another, as the
// service would carry one recorded on a phone; dated `serverTimeMs` when set.
// Returns the service's reply data (the message under "message"); throws
// std::runtime_error when the service refuses.
// A `scope` names the message and its file for good (social/seeded_ids.h).
Json sendSeededVoice(ImSimService &im, const QString &from, const QString &to,
                     SeededVoiceFormat format, int seconds,
                     std::optional<qint64> serverTimeMs = std::nullopt, const QString &scope = {});

// Voice messages of the demo's friend chats, put into the IM service at start
// after the seeded chats: 13800000001 with 13800000005 "Momo" gets a short
// exchange with one AAC and one MP3 voice message an hour before `now`.
// Nothing happens when either account is missing.
void replaySeededVoiceChat(World &world, ImSimService &im, qint64 now);

} // namespace orvat::standin
