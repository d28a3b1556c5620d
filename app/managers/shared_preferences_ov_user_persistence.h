#pragma once

#include "framework/async/clock.h"
#include "framework/logging/logger.h"
#include "framework/plugins/preferences.h"
#include "ov_user_persistence.h"

#include <chrono>
#include <memory>
#include <stdexcept>

namespace orvat {

// A write or removal the preferences store refused.
class OVUserCacheWriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The current-user cache in the key-value preferences: the user's JSON form
// plus the time it was saved, under a key per user id. A copy is only good
// for a short while, so a restart shows the user at once but never an old
// profile for long.
class SharedPreferencesOVUserPersistence final : public OVUserPersistence
{
public:
    static constexpr std::chrono::seconds kMaxAge{900};

    SharedPreferencesOVUserPersistence(Preferences preferences, std::shared_ptr<Clock> clock,
                                       Logger logger);

    static QString storageKey(const QString &userId);

    QCoro::Task<> save(OVUser user) override;
    QCoro::Task<std::optional<OVUser>> load(QString userId) override;
    QCoro::Task<> remove(QString userId) override;

private:
    Preferences m_preferences;
    std::shared_ptr<Clock> m_clock;
    Logger m_logger;
};

} // namespace orvat
