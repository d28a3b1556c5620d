#pragma once

#include "app/managers/ov_user_manager.h"
#include "app/services/legal/legal_runtime.h"
#include "framework/async/clock.h"
#include "framework/logging/logger.h"
#include "framework/plugins/preferences.h"
#include "framework/plugins/secure_store.h"
#include "framework/state/provider.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

namespace orvat {

// What the signed-in application's start-up stage takes from the start-up
// container, read once when the stage is built.
struct ApplicationStartup
{
    Preferences preferences{nullptr};
    SecureStore secureStore{nullptr};
    QString apiBaseUrl;
    std::shared_ptr<Clock> clock;
    Logger logger;
    std::shared_ptr<LegalRuntime> legalRuntime;
    std::shared_ptr<OVUserManager> users;
    std::vector<Override> inherited;
    // Called after each step of the load with its name; for tests.
    std::function<void(const QString &step)> trace;

    static ApplicationStartup from(ProviderContainer &startup);
};

// Loads what the application starts from, each step after the one before:
// opens the preferences, restores the stored session (clearing one left by
// an earlier installation), makes its user current, reads the completed
// intro-guide version, reads or creates the device id, uploads the restored
// account's consent; then yields the application's container with them
// (session persistence, initial tokens, intro-guide persistence and version,
// device id) around the application. Any failure fails the stage.
QCoro::Task<QWidget *> loadApplication(ApplicationStartup startup);

// Replaces a stored session that cannot be read: the start-up gate's reset.
QCoro::Task<> clearInvalidSession(ApplicationStartup startup);

} // namespace orvat
