#pragma once

#include "app/models/im/guards/c2c_guard_snapshot.h"
#include "framework/state/provider.h"

#include <QSet>
#include <QString>

namespace orvat {

// What the guard synchronisation publishes for the rest of the app. Each
// starts empty (not ready) for every session identity; only the
// synchronisation writes them.

// The ended and reopened private chats as last synchronised.
C2cGuardSnapshot emptyC2cGuardSnapshot(Ref &ref);
inline const StateProvider<C2cGuardSnapshot> c2cGuardSnapshotProvider(emptyC2cGuardSnapshot);

// The IM user ids whose private chat is ended (also those ended on this
// device before the service confirmed it).
QSet<QString> noC2cTerminatedPeers(Ref &ref);
inline const StateProvider<QSet<QString>> c2cTerminatedPeersProvider(noC2cTerminatedPeers);

// True once a synchronisation completed for the account.
bool c2cGuardSyncNotReady(Ref &ref);
inline const StateProvider<bool> c2cGuardSyncReadyProvider(c2cGuardSyncNotReady);

} // namespace orvat
