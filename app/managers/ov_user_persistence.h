#pragma once

#include "app/models/user/ov_user.h"

#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Where the current-user cache keeps one copy per user id between runs.
class OVUserPersistence
{
public:
    virtual ~OVUserPersistence() = default;

    // Fails when the copy could not be written.
    virtual QCoro::Task<> save(OVUser user) = 0;
    // The stored copy while it is fresh; a copy that cannot be used is deleted
    // and reads as nothing. Never fails for the content of the store.
    virtual QCoro::Task<std::optional<OVUser>> load(QString userId) = 0;
    // Fails when the copy could not be deleted.
    virtual QCoro::Task<> remove(QString userId) = 0;
};

} // namespace orvat
