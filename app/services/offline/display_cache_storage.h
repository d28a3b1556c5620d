#pragma once

#include "framework/async/clock.h"
#include "framework/json/json.h"
#include "framework/logging/exception_log_text.h"
#include "framework/logging/logger.h"
#include "framework/plugins/preferences.h"
#include "framework/plugins/secure_store.h"

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace orvat {

// The preferences store refused to keep a written entry.
class DisplayCachePersistenceError : public std::runtime_error, public LoggableException
{
public:
    DisplayCachePersistenceError();
    QString logText() const override { return QString::fromLatin1(what()); }
};

// The stored side of the display cache: sealed entries in the preferences and
// one cipher key per account scope in the secure store. It holds no state of
// its own, so a copy may outlive the cache that made it; callers run its
// operations one at a time.
class DisplayCacheStorage
{
public:
    DisplayCacheStorage(Preferences preferences, SecureStore secureStore,
                        std::shared_ptr<Clock> clock, Logger logger);

    // The entry's data when it opens and was saved in the last 30 days (not in
    // the future); nothing otherwise. A bad entry is left where it is.
    QCoro::Task<std::optional<Json>> read(QString scope, QString viewKey) const;

    enum class WriteOutcome { Stored, TooLarge, Superseded };
    // Seals and stores `dataJson`, creating the scope's key when needed, then
    // trims the scope to its limits. `stillCurrent` is asked before the first
    // and after the last await: once it is false nothing is stored. Throws
    // DisplayCachePersistenceError when the preferences refuse the entry, and
    // passes on failures of the secure store.
    QCoro::Task<WriteOutcome> write(QString scope, QString viewKey, QByteArray dataJson,
                                    std::function<bool()> stillCurrent) const;

    QCoro::Task<> remove(QString scope, QString viewKey) const;
    // Deletes the scope's key, then every entry of the scope.
    QCoro::Task<> clearScope(QString scope) const;

    const Preferences &preferences() const { return m_preferences; }
    const SecureStore &secureStore() const { return m_secureStore; }
    const Clock &clock() const { return *m_clock; }
    const Logger &logger() const { return m_logger; }

private:
    Preferences m_preferences;
    SecureStore m_secureStore;
    std::shared_ptr<Clock> m_clock;
    Logger m_logger;
};

} // namespace orvat
