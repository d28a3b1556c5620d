#pragma once

#include <qcoro/qcorotask.h>

namespace orvat {

// Whether this installation of the application has run before. A session
// found in the keychain on a first run belongs to an earlier installation.
class InstallMarkerStore
{
public:
    virtual ~InstallMarkerStore() = default;
    virtual QCoro::Task<bool> wasInstalled() = 0;
    virtual QCoro::Task<> markInstalled() = 0;
};

} // namespace orvat
