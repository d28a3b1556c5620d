#pragma once

#include <QString>
#include <QtGlobal>

namespace orvat {
class ImSimService;
}

namespace orvat::standin {

struct UserRecord;

// The origin the client of `make run` talks to; share links live under it.
inline constexpr char kDemoShareOrigin[] = "http://127.0.0.1:48631";

inline constexpr int kSeededLinkMessages = 2;

// The demo's share link ("<origin>/s/<public share token>").
QString demoShareLink();

// Two texts from `peer` to `self` just before `now`: the demo's public share
// link, then a web page the previewer knows, so the chat shows a share card
// and a web card.
void replaySeededLinks(ImSimService &im, const UserRecord &self, const UserRecord &peer,
                       qint64 now);

} // namespace orvat::standin
