#pragma once

#include <QByteArray>
#include <QString>

namespace orvat::standin {

// The key the IM service checks user signatures with, kept beside the world
// (<dataDir>/im_usersig.key, readable by the owner only) so that signatures
// handed out before a restart still log in after it. A missing or damaged
// key, or `reset`, gives a fresh random one. Throws StoreError when the key
// cannot be written.
QByteArray loadOrCreateImUserSigSecret(const QString &dataDir, bool reset);

} // namespace orvat::standin
