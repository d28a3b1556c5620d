/*
 * Adds two link messages from the peer to self, one to the demo's share page and one to a news
 * article.
 */
#include "seeded_links.h"

#include "imsdk/sim/im_sim_service.h"
#include "social/seeded_ids.h"
#include "world/seed.h"
#include "world/world.h"

namespace orvat::standin {

QString demoShareLink(const QString &origin)
{
    // The path brings its own slash, so an origin ending in one would give "//s/".
    return origin + QStringLiteral("/s/") + demoPublicShareToken();
}

void replaySeededLinks(ImSimService &im, const UserRecord &self, const UserRecord &peer, qint64 now,
                       const QString &origin)
{
    const QString lines[] = {
        QStringLiteral("上次说的路线帖子在这里 ") + demoShareLink(origin),
        QStringLiteral("还有这篇 https://news.example.com/articles/city-walk 挺有意思"),
    };
    // The "links/" prefix keeps indexes 0 and 1 apart from those of the long chat between the same
    // users.
    const QString scope = QStringLiteral("links/%1/%2").arg(self.imUserId, peer.imUserId);
    SimOutgoingMessage message;
    message.sender = peer.imUserId;
    message.receiver = self.imUserId;
    qint64 at = now - 40'000;
    int n = 0;
    for (const QString &line : lines) {
        message.msgId = seededId(scope, n++);
        message.serverTimeMs = at;
        message.elements = Json::array({simTextElement(line)});
        im.sendMessageAs(message);
        at += 10'000;
    }
}

} // namespace orvat::standin
