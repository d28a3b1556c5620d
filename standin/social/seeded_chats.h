#pragma once

#include <QtGlobal>

namespace orvat {
class ImSimService;
}

namespace orvat::standin {

class World;

// Messages in the long private chat of the demo: 13800000001 "星河旅人" and
// his friend 13800000004 "林间晚风".
inline constexpr int kSeededLongChatMessages = 10'000;

// The demo's chats, put into the IM service at start (it keeps nothing
// across restarts), read by both sides:
// - 13800000001 with 13800000004 (friends): kSeededLongChatMessages messages
//   over the last weeks, oldest first, both ways, short and long texts, an
//   image every 97th and a file every 211th, voice messages 8th (MP3, from
//   13800000001) and 6th (AAC, from 13800000004) from the end, several
//   messages often sharing one second, the last a minute before `now`;
// - 13800000001 with 13800000007 "周末探店" (not friends): a short history;
//   the send authorisation refuses this peer;
// - 13800000001 with 13800000005 "Momo": two voice messages (replaySeededVoiceChat).
// Nothing happens when either account is missing.
void replaySeededChats(World &world, ImSimService &im, qint64 now);

} // namespace orvat::standin
