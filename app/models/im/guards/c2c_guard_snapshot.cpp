#include "c2c_guard_snapshot.h"

namespace orvat {

QSet<QString> C2cGuardSnapshot::terminatedPeers() const
{
    QSet<QString> peers = legacyPeers;
    for (const C2cGuardRecord &record : records) {
        if (record.isTerminated() && !record.event.peerImUserId.isEmpty())
            peers.insert(record.event.peerImUserId);
    }
    return peers;
}

const C2cGuardRecord *C2cGuardSnapshot::recordFor(qint64 peerUserId) const
{
    const auto found = records.constFind(peerUserId);
    return found == records.cend() ? nullptr : &*found;
}

} // namespace orvat
