#pragma once

#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace orvat {

enum class FailureNotice { Notify, Silent };

// Whether a load may answer with a stored copy. A pull-to-refresh passes
// Skip to the loads it makes: it must end on what the service says now,
// while other pages' loads keep being served from storage.
enum class StoredCopies { Serve, Skip };

// What the REST client needs of the display cache of the main pages: whether
// it is active, and a load that may serve a stored copy and refresh it.
class DisplayCacheLoader
{
public:
    using Fetch = std::function<QCoro::Task<nlohmann::json>()>;
    // Throws when the data does not decode.
    using Check = std::function<void(const nlohmann::json &)>;

    virtual ~DisplayCacheLoader() = default;

    // Enabled, configured for an account and not disposed.
    virtual bool isActive() const = 0;
    // The envelope data for `viewKey`, stored or fetched, that passed `check`.
    virtual QCoro::Task<nlohmann::json> load(QString viewKey, QString section, Fetch fetch,
                                             Check check, QString view, FailureNotice notice,
                                             StoredCopies stored) = 0;
};

} // namespace orvat
