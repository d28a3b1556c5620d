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
// across restarts), read by both sides. They happened before the demo world
// was made (`now` below is the creation time of 13800000001's account) and
// keep their ids (social/seeded_ids.h), so every start tells the same
// history:
// - 13800000001 with 13800000004 (friends): kSeededLongChatMessages messages
//   over the weeks before `now`, oldest first, both ways, short and long
//   texts, an image every 97th and a file every 211th, voice messages 8th
//   (MP3, from 13800000001) and 6th (AAC, from 13800000004) from the end,
//   several messages often sharing one second, the last a minute before `now`;
// - 13800000001 with 13800000007 "周末探店" (not friends): a short history;
//   the send authorisation refuses this peer;
// - 13800000001 with 13800000005 "Momo": two voice messages (replaySeededVoiceChat).
// Links in them are on `origin`, the stand-in's own. Nothing happens when
// either account is missing.
void replaySeededChats(World &world, ImSimService &im, const QString &origin);

} // namespace orvat::standin
