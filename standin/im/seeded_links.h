#pragma once

#include <QString>
#include <QtGlobal>

namespace orvat {
class ImSimService;
}

namespace orvat::standin {

struct UserRecord;

inline constexpr int kSeededLinkMessages = 2;

// The demo's share link on the stand-in's own `origin` (the public web base
// its clients are built with): "<origin>/s/<public share token>".
QString demoShareLink(const QString &origin);

// Two texts from `peer` to `self` just before `now`: the demo's public share
// link on `origin`, then a web page the previewer knows, so the chat shows a
// share card and a web card.
void replaySeededLinks(ImSimService &im, const UserRecord &self, const UserRecord &peer, qint64 now,
                       const QString &origin);

} // namespace orvat::standin
